// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a Picture property holds: nothing, a raster picture (a loaded bitmap
// or icon, or the retained image of a surface), or a metafile.

#include <QImage>
#include <QRgb>
#include <QSize>

#include <filesystem>
#include <memory>
#include <string>

class QPainter;
class QRect;

namespace kestrelle::picture {
class Picture;
enum class Readers;
}

namespace kestrelle::forms {

class StdPicture {
public:
    StdPicture() = default;
    static StdPicture fromPicture(const picture::Picture& picture);
    static StdPicture fromImage(const QImage& image);

    bool empty() const { return !source_ && image_.isNull(); }
    bool isMetafile() const;
    // A raster picture with no transparent or translucent pixel: drawn over
    // anything, it hides it. Its raster() is then QImage::Format_RGB32.
    bool opaque() const;
    // The natural size in pixels; 0 × 0 when empty.
    QSize size() const;
    // Draws it as a surface's background: a raster picture at its natural
    // size from the top-left (transparent parts over what is there), a
    // metafile scaled to fit the client area.
    void draw(QPainter& painter, const QRect& client) const;
    // The picture as pixels (a metafile at its natural size). A raster
    // picture's are shared with every copy of it, never copied.
    QImage raster() const;
    // A raster picture loaded from a file as a surface of that colour and of
    // its own size shows it: its transparent parts over the colour, in RGB32.
    // A picture with transparency is composed in its own pixels the first
    // time, which every copy of it shares from then on, so showing it makes
    // no second image of its size (a 16000-square transparent GIF would
    // take 976 MB more). Its transparency is gone then: a later surface of
    // another colour (the program's picture boxes are all one grey) gets
    // null and draws the composed picture, as it draws a picture of its
    // own. Null too for a picture made from an image.
    QImage composedOver(QRgb colour) const;

private:
    struct Composed {
        QRgb colour = 0;
        QImage image;
    };
    std::shared_ptr<const picture::Picture> source_;
    QImage image_;
    std::shared_ptr<Composed> composed_;  // a loaded picture with transparency: its composition, shared
};

// The decoders LoadPicture tries: the classic formats alone unless the
// program asks for Qt's readers as well (picture::Readers).
void setPictureReaders(picture::Readers readers);
picture::Readers pictureReaders();

// Loads a picture file, named by its drive-letter path, by its content;
// raises "Path not found" (76) or "File not found" (53) when it cannot be
// found and "Invalid picture" (481) when it is not a picture.
StdPicture LoadPicture(const std::string& dosPath);
StdPicture loadPictureFromHost(const std::filesystem::path& hostPath);

// Writes a picture as a Windows bitmap file (24 bits), replacing the file at
// once or not at all (a symbolic link at the name is replaced, never written
// through); raises "Path/File access error" (75) with the reason as its
// description when it cannot be written.
void SavePicture(const StdPicture& picture, const std::string& dosPath);

}  // namespace kestrelle::forms
