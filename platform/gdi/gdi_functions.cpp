// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/gdi_functions.h"

#include "platform/forms/surface.h"
#include "platform/gdi/blit.h"

namespace kestrelle {

// The rop settles the colour before the drawing image is requested, so an unresolved context or an
// unlisted code returns 0 with nothing drawn.
int PatBlt(HDC dc, int x, int y, int width, int height, std::uint32_t rop) {
    const forms::DeviceContext* ctx = forms::contextFromHandle(dc);
    if (!ctx) return 0;
    QRgb colour = 0;
    // Only PATCOPY consults the brush; BLACKNESS and WHITENESS fill even when the fill style is
    // nonzero.
    if (rop == PATCOPY) {
        if (ctx->surface->FillStyle() != 0) return 1;  // a hollow brush paints nothing
        colour = ctx->surface->FillColor();
    } else if (rop == BLACKNESS) {
        colour = qRgb(0, 0, 0);
    } else if (rop == WHITENESS) {
        colour = qRgb(255, 255, 255);
    } else {
        return 0;
    }
    gdi::patBlt(ctx->surface->drawingImage(ctx->screen), x, y, width, height, colour);
    ctx->surface->drawn();
    return 1;
}

int BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, std::uint32_t rop) {
    const forms::DeviceContext* d = forms::contextFromHandle(dst);
    const forms::DeviceContext* s = forms::contextFromHandle(src);
    if (!d || !s || rop != SRCCOPY) return 0;
    // No copy is made here to guard against overlap: when both handles lead to the same image,
    // gdi::bitBlt itself behaves as if the source had been read first.
    const QImage& source = s->surface->readingImage(s->screen);
    gdi::bitBlt(d->surface->drawingImage(d->screen), x, y, width, height, source, srcX, srcY);
    d->surface->drawn();
    return 1;
}

int StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
               int srcHeight, std::uint32_t rop) {
    const forms::DeviceContext* d = forms::contextFromHandle(dst);
    const forms::DeviceContext* s = forms::contextFromHandle(src);
    if (!d || !s || rop != SRCCOPY) return 0;
    const QImage& source = s->surface->readingImage(s->screen);
    // Negative extents pass through unchanged and mirror: x 10 with width -10 covers pixels 0 to
    // 9, flipped left to right if srcWidth is positive.
    gdi::stretchBlt(d->surface->drawingImage(d->screen), x, y, width, height, source, srcX, srcY, srcWidth,
                    srcHeight);
    d->surface->drawn();
    return 1;
}

}  // namespace kestrelle
