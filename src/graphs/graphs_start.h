// The graphs' start-up: the size and draw handlers of graph statements, their file records, the
// hooks the lower layers call for graphs and the pixmap cache, and the graph commands.
#pragma once

void InstallGraphs();
