// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Picture loading and the desktop preview: the picture goes into Picture1
// (natural size, never stretched) and the viewer's DestinationPic, and the
// viewer's client area is composed as a small desktop, the picture centred on
// the desktop colour of WIN.INI or repeated as tiles.

#include <string>

namespace kestrelle {

// Loads folder + file name into Picture1 and DestinationPic; a file that
// cannot be loaded is reported ("Can't load that picture.") and the previous
// picture stays.
void LoadPreviewPicture(const std::string& folder, const std::string& fileName);
// Composes the viewer: centred on its background colour, or tiled.
void RenderDesktopPreview();
// Gives the viewer the desktop colour of WIN.INI [colors] Background.
void ReadDesktopColor();
// Places the frame of DestinationPic as the Resizable option says.
void ApplyPreviewFrame();

}  // namespace kestrelle
