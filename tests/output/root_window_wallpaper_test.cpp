/*
 * Sets the wallpaper with SetRootWindowWallpaper on a private X server and reads the result back
 * over a connection of its own, as another program on that display would. The fixture starts the
 * server and connects in SetUp; PixmapProperty then finds the pixmap named on the root window,
 * Pixel reads its colours and Exists tells whether the server still holds it. Where Xvfb is
 * missing or does not start, the fixture's test is skipped. The failure cases need no server.
 */
#include "platform/root_window_wallpaper.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace vantrel {
namespace {

// xcb hands over replies allocated with malloc, so they have to go back through free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// A private X server of 320 x 240 pixels for the length of one test.
class XServer {
public:
    XServer() {
        const QString program = QStandardPaths::findExecutable("Xvfb");
        if (program.isEmpty()) return;
        // -displayfd: the server picks a free display and writes its number once it accepts clients.
        process.start(program, {"-displayfd", "1", "-screen", "0", "320x240x24", "-nolisten", "tcp"});
        if (!process.waitForStarted(5000)) return;
        // The number may arrive in pieces, so reading goes on up to the newline or until 10
        // seconds pass in silence. A 5 and a newline become ":5".
        QByteArray number;
        while (!number.contains('\n') && process.waitForReadyRead(10000)) number += process.readAllStandardOutput();
        if (number.trimmed().isEmpty()) return;
        display = ":" + number.trimmed();
    }
    ~XServer() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
        process.waitForFinished();
    }

    QByteArray display;  // empty when no server could be started

private:
    QProcess process;
};

class RootWindowWallpaperTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (server.display.isEmpty()) GTEST_SKIP() << "no Xvfb to run an X server";
        connection = xcb_connect(server.display.constData(), nullptr);
        // xcb_connect does not return null on failure but a connection in an error state, which
        // has to be asked for.
        ASSERT_FALSE(xcb_connection_has_error(connection));
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp, when there is no connection yet.
        if (connection) xcb_disconnect(connection);
    }

    // The atom is looked up without being created, so a name the server has not met gives nullopt.
    // A property of another type than PIXMAP comes back with no value, and the length check turns
    // that into nullopt too.
    std::optional<xcb_pixmap_t> PixmapProperty(const char* name) {
        Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        if (!atom || atom->atom == XCB_ATOM_NONE) return std::nullopt;
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_PIXMAP, 0, 1), nullptr));
        if (!reply || xcb_get_property_value_length(reply.get()) != 4) return std::nullopt;
        return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.get()));
    }

    // The colour of one pixel of a window or pixmap, as 0xRRGGBB.
    std::optional<quint32> Pixel(xcb_drawable_t drawable, int x, int y) {
        Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(connection,
                                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(x),
                                              static_cast<int16_t>(y), 1, 1, ~0u),
                                nullptr));
        if (!image || xcb_get_image_data_length(image.get()) < 4) return std::nullopt;
        quint32 value = 0;
        std::memcpy(&value, xcb_get_image_data(image.get()), 4);
        // A pixel of depth 24 takes four bytes here; the top one carries no colour and is masked
        // off.
        return value & 0xffffff;
    }

    bool Exists(xcb_pixmap_t pixmap) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, pixmap), &error));
        // A freed id brings an error in place of a reply. The error is allocated with malloc as
        // well, and free accepts the null left when there is none.
        std::free(error);
        return geometry != nullptr;
    }

    XServer server;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

QImage Halves(QColor left, QColor right) {
    QImage image(64, 32, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 32, 32, left);
    painter.fillRect(32, 0, 32, 32, right);
    return image;
}

TEST_F(RootWindowWallpaperTest, PictureBecomesTheRootBackgroundAndReplacesTheLastOne) {
    // To cover 320 x 240 the 64 x 32 picture grows to 480 x 240 and loses 80 pixels on either
    // side. The halves meet at x = 160, so 20 is red and 300 green.
    ASSERT_TRUE(SetRootWindowWallpaper(Halves(Qt::red, Qt::green), server.display.constData()));
    const auto first = PixmapProperty("_XROOTPMAP_ID");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(PixmapProperty("ESETROOT_PMAP_ID"), first);
    // The 2:1 picture covers the 4:3 screen: the sides are cut, the halves meet in the middle.
    EXPECT_EQ(Pixel(*first, 20, 120), 0xff0000u);
    EXPECT_EQ(Pixel(*first, 300, 120), 0x00ff00u);
    EXPECT_EQ(Pixel(root, 20, 20), 0xff0000u);  // the root window shows it

    ASSERT_TRUE(SetRootWindowWallpaper(Halves(Qt::blue, Qt::blue), server.display.constData()));
    const auto second = PixmapProperty("_XROOTPMAP_ID");
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second, first);
    EXPECT_EQ(Pixel(root, 300, 200), 0x0000ffu);
    EXPECT_FALSE(Exists(*first));  // the earlier pixmap was freed, not leaked in the server
    EXPECT_TRUE(Exists(*second));
}

TEST(RootWindowWallpaperFailureTest, NoDisplayOrNoPictureIsFalse) {
    EXPECT_FALSE(SetRootWindowWallpaper(QImage(), nullptr));
    EXPECT_FALSE(SetRootWindowWallpaper(Halves(Qt::red, Qt::red), "/nonexistent/socket:0"));
}

}  // namespace
}  // namespace vantrel
