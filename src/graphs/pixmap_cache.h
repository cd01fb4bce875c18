// The pixmap cache: the last drawing of a graph or of a cached statement, one purgeable pixmap
// per object handle, blitted on later updates; and the bracket (CacheUndrawn ... EndCacheDrawn)
// through which a statement's drawing goes into a new cached pixmap.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "typeset/color.h"

struct Obj;
class oPixMap;

// Stores a pixmap (owned by the cache from now on); a previous one of the object is freed.
void InsertPxMap(Obj** obj, oPixMap* pm);
// The object's pixmap, or null; a purged one is freed and forgotten.
oPixMap* GetPxMap(Obj** obj);
// Removes the entry and hands its pixmap to the caller (null as GetPxMap).
oPixMap* TakePxMap(Obj** obj);
void DePxCache(Obj** obj);
void FlushPixCaches();
void CleanupPixCache();
int32_t PixCacheEntries();
// Moves whenever an object gains or loses its pixmap here (a purged one forgotten included):
// what is computed from which objects have pixmaps is kept until this or oPixMapPurges moves.
uint32_t PixCacheGeneration();

// False when a cached pixmap covering the visible part of the statement was drawn (the caller
// draws nothing); true when the caller must draw, into a new cache pixmap when one was started.
bool CacheUndrawn(Obj** statement, const oZone* zone, oColorConf layout);
void EndCacheDrawn();
