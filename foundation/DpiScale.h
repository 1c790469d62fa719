// Lengths of the 96-DPI layout on screens of other resolutions, and which of the drawn
// art sets a screen uses. Pure arithmetic, so that the rules can be checked by table.
#pragma once

enum { DPI_BASE = 96 };

// A length of the 96-DPI layout at this DPI, rounded once, half a pixel away from zero
// (75 at 144 DPI is 113). A DPI of 0 or less leaves the length as it is.
int ScaleToDpi(int pixels, int dpi);

// The art set drawn for this DPI, in per cent: 100, 150 or 200. It is the smallest set
// at least as large as the screen needs, so that between two sets the art is shrunk
// (which keeps it sharp) and never enlarged; above 200 % the 200 % set.
int ArtScaleForDpi(int dpi);

// The number of a bitmap of the language module in the set for this DPI.
int BitmapIdForDpi(int id, int dpi);
