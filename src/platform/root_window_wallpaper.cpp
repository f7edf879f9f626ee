/*
 * Makes a picture the background of the X root window over a connection of its own. The picture is
 * cropped and scaled to the screen, uploaded in strips to a server pixmap, and the pixmap's id is
 * then published in two root properties. The upload is confirmed before the old background is
 * touched, so a failure up to that point leaves the desktop as it was. The last step makes the
 * pixmap outlive the connection.
 */
#include "platform/root_window_wallpaper.h"

#include <QSysInfo>
#include <QtEndian>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace vantrel {

namespace {

// xcb_connect gives a non-null connection even when it fails, and that one must be disconnected
// too.
struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
// xcb hands out replies as malloc'ed blocks that the caller must free.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

constexpr int kPutImageHeaderBytes = 24;

// Counts number down while stepping through the screens; nullptr when the server has fewer.
xcb_screen_t* ScreenAt(const xcb_setup_t* setup, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (; it.rem > 0; --number, xcb_screen_next(&it))
        if (number == 0) return it.data;
    return nullptr;
}

const xcb_visualtype_t* VisualOf(const xcb_screen_t* screen, xcb_visualid_t id) {
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem > 0; xcb_depth_next(&depth))
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
             xcb_visualtype_next(&visual))
            if (visual.data->visual_id == id) return visual.data;
    return nullptr;
}

// True when pixmaps of `depth` hold one 32-bit word per pixel, red, green and blue in its low three
// bytes: the layout of QImage::Format_RGB32.
bool IsRgb32Layout(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    if (screen->root_depth != 24 && screen->root_depth != 32) return false;
    const xcb_visualtype_t* visual = VisualOf(screen, screen->root_visual);
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || visual->red_mask != 0xff0000 ||
        visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
        return false;
    // Depth alone does not fix the pixel size: a server may pack depth 24 into 3 bytes, which the
    // raster's 4-byte pixels would not match.
    for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem > 0;
         xcb_format_next(&format))
        if (format.data->depth == screen->root_depth) return format.data->bits_per_pixel == 32;
    return false;
}

// The 0 asks the server to create a missing atom, so XCB_ATOM_NONE here means that the request
// failed.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Reads a single 32-bit unit from the start of the property. A missing property, another type or a
// short value gives nothing.
std::optional<xcb_pixmap_t> PixmapProperty(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t atom) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_PIXMAP, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_PIXMAP || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.get()));
}

// Waits until the server has handled every request so far; false when one of them failed.
bool Synchronise(xcb_connection_t* connection) {
    // The focus itself is of no interest. The server answers in order, so once this reply is here,
    // errors of earlier requests without a reply are already queued as events with response_type
    // 0. The loop empties that queue, dropping ordinary events.
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    bool failed = !reply;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        if (event->response_type == 0) failed = true;
        std::free(event);
    }
    return !failed && !xcb_connection_has_error(connection);
}

// The screen-sized raster in the server's byte order.
QImage ScreenRaster(const QImage& picture, QSize screen, bool serverLsbFirst) {
    // The cut already has the screen's proportions to within rounding, so ignoring the aspect
    // ratio here does not visibly distort the picture.
    QImage raster = picture.copy(CoverSourceRect(picture.size(), screen))
                        .scaled(screen, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGB32);
    const bool hostLsbFirst = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    // Pixels go out as raw memory, so with differing byte orders each word is reversed: 0xff102030
    // becomes 0x302010ff.
    if (serverLsbFirst != hostLsbFirst) {
        for (int y = 0; y < raster.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(raster.scanLine(y));
            for (int x = 0; x < raster.width(); ++x) line[x] = qbswap(line[x]);
        }
    }
    return raster;
}

bool PutRaster(xcb_connection_t* connection, xcb_pixmap_t pixmap, uint8_t depth, const QImage& raster) {
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    const qint64 rowBytes = raster.bytesPerLine();
    // The server's limit counts 4-byte units. With 65535 units, 262116 bytes remain for pixels; a
    // row 1920 pixels wide takes 7680 bytes, so 34 rows fit and 1080 rows need 32 requests.
    const qint64 maxBytes = static_cast<qint64>(xcb_get_maximum_request_length(connection)) * 4 - kPutImageHeaderBytes;
    const int rowsPerRequest = static_cast<int>(std::min<qint64>(raster.height(), maxBytes / rowBytes));
    if (rowsPerRequest < 1) {
        xcb_free_gc(connection, gc);
        return false;
    }
    for (int y = 0; y < raster.height(); y += rowsPerRequest) {
        // The last strip may be shorter, 26 rows in that example. Rows of 32-bit pixels have no
        // padding between them, so a strip goes out as one block.
        const int rows = std::min(rowsPerRequest, raster.height() - y);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(raster.width()),
                      static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, depth,
                      static_cast<uint32_t>(rowBytes * rows), raster.constScanLine(y));
    }
    xcb_free_gc(connection, gc);
    return true;
}

}  // namespace

// The largest centred part of the picture with the screen's proportions. Ratios are compared by
// cross products in 64 bits, which avoids fractions and int overflow. An empty size on either side
// gives the whole picture back.
QRect CoverSourceRect(QSize picture, QSize screen) {
    if (picture.isEmpty() || screen.isEmpty()) return QRect(QPoint(0, 0), picture);
    const qint64 pw = picture.width(), ph = picture.height(), sw = screen.width(), sh = screen.height();
    if (pw * sh > sw * ph) {  // wider than the screen: cut the sides
        // Adding half the divisor rounds to nearest, and the minimum of 1 keeps extreme shapes
        // from giving an empty cut. A 3000 x 1000 picture on a 1920 x 1080 screen keeps 1778
        // columns, starting at 611.
        const int width = static_cast<int>(std::max<qint64>(1, (ph * sw + sh / 2) / sh));
        return QRect((picture.width() - width) / 2, 0, width, picture.height());
    }
    // A 4000 x 3000 picture on the same screen keeps 2250 rows, starting at 375.
    const int height = static_cast<int>(std::max<qint64>(1, (pw * sh + sw / 2) / sw));
    return QRect(0, (picture.height() - height) / 2, picture.width(), height);
}

bool SetRootWindowWallpaper(const QImage& picture, const char* displayName) {
    if (picture.isNull()) return false;
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, Disconnect> owned(xcb_connect(displayName, &screenNumber));
    xcb_connection_t* connection = owned.get();
    if (xcb_connection_has_error(connection)) return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_t* screen = ScreenAt(setup, screenNumber);
    if (!screen || !IsRgb32Layout(setup, screen)) return false;

    const QSize size(screen->width_in_pixels, screen->height_in_pixels);
    const QImage raster = ScreenRaster(picture, size, setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST);
    if (raster.isNull()) return false;

    const xcb_window_t root = screen->root;
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, screen->root_depth, pixmap, root, static_cast<uint16_t>(size.width()),
                      static_cast<uint16_t>(size.height()));
    // Returning here closes the connection in its default mode, so the server frees the new
    // pixmap.
    if (!PutRaster(connection, pixmap, screen->root_depth, raster) || !Synchronise(connection)) return false;

    // A pixmap left by a program like this one (both properties name it) is freed with its owner.
    const xcb_atom_t rootId = InternAtom(connection, "_XROOTPMAP_ID");
    const xcb_atom_t setRootId = InternAtom(connection, "ESETROOT_PMAP_ID");
    if (rootId == XCB_ATOM_NONE || setRootId == XCB_ATOM_NONE) return false;
    const auto previous = PixmapProperty(connection, root, rootId);
    // The first test matters: two missing properties would compare equal, and there would be no id
    // to pass on.
    if (previous && previous == PixmapProperty(connection, root, setRootId)) xcb_kill_client(connection, *previous);

    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, rootId, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, setRootId, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    const uint32_t background = pixmap;
    xcb_change_window_attributes(connection, root, XCB_CW_BACK_PIXMAP, &background);
    // Setting the background pixmap repaints nothing by itself. Zero width and height make the
    // clear reach the window's far edges, which draws the new background.
    xcb_clear_area(connection, 0, root, 0, 0, 0, 0);
    // The pixmap must stay after this connection closes: it is the desktop's background now.
    xcb_set_close_down_mode(connection, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    // Also sends what is still buffered before the connection closes. A false from here can come
    // after the background has already changed.
    return Synchronise(connection);
}

}  // namespace vantrel
