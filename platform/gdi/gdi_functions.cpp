#include "platform/gdi/gdi_functions.h"

#include "platform/forms/surface.h"
#include "platform/gdi/blit.h"

namespace kestrelle {
namespace {
QImage* imageOf(const forms::DeviceContext* dc) { return dc ? &dc->surface->image(dc->screen) : nullptr; }
}  // namespace

int PatBlt(HDC dc, int x, int y, int width, int height, std::uint32_t rop) {
    const forms::DeviceContext* ctx = forms::contextFromHandle(dc);
    QImage* target = imageOf(ctx);
    if (!target) return 0;
    QRgb colour = 0;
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
    gdi::patBlt(*target, x, y, width, height, colour);
    ctx->surface->drawn();
    return 1;
}

int BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, std::uint32_t rop) {
    const forms::DeviceContext* d = forms::contextFromHandle(dst);
    const forms::DeviceContext* s = forms::contextFromHandle(src);
    QImage* target = imageOf(d);
    QImage* source = imageOf(s);
    if (!target || !source || rop != SRCCOPY) return 0;
    gdi::bitBlt(*target, x, y, width, height, *source, srcX, srcY);
    d->surface->drawn();
    return 1;
}

int StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
               int srcHeight, std::uint32_t rop) {
    const forms::DeviceContext* d = forms::contextFromHandle(dst);
    const forms::DeviceContext* s = forms::contextFromHandle(src);
    QImage* target = imageOf(d);
    QImage* source = imageOf(s);
    if (!target || !source || rop != SRCCOPY) return 0;
    gdi::stretchBlt(*target, x, y, width, height, *source, srcX, srcY, srcWidth, srcHeight);
    d->surface->drawn();
    return 1;
}

}  // namespace kestrelle
