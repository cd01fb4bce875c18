// The pictures of a notebook's web page (formats/web_page.h): each shown row drawn as when
// printing at twice the screen's resolution into a PNG file of the page's folder.
#pragma once

// Fills the web page's pictures hook (start-up).
void InstallWebPagePictures();
