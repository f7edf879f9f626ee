/*
 * Checks on a real X server that the toolbar publishes its reserved space and its auto-hide edge
 * as window properties. The program starts itself again under xvfb-run with the xcb platform, and
 * an environment variable decides which of the two tests does its work in which process. The child
 * prints a marker once it is running; the parent reads the combined output and exit code to tell a
 * missing server, which skips, from a failed check.
 */
#include "platform/x11_app_bar_shell.h"
#include "support/test_platform.h"
#include "toolbar/app_bar_dlg.h"

#include <QtGui/qguiapplication_platform.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vantrel {
namespace {

// The X11 case runs in a child process of this test program on a virtual X server; this marks it.
constexpr char kChildVariable[] = "VANTREL_X11_CHILD";
// Printed by the child and searched for by the parent, so both sides must use this same text.
constexpr char kChildStarted[] = "x11 child started";

// Null when Qt runs on a platform other than X11, because the native interface does not exist
// there.
xcb_connection_t* Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    // The 0 after the connection means that an atom not yet known to the server is created. xcb
    // replies are allocated with malloc, hence the free() below, which also accepts a null reply.
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// The 32-bit values of a window property; empty when it is not set.
std::vector<uint32_t> Property(xcb_connection_t* c, xcb_window_t window, const char* name) {
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, Atom(c, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    std::vector<uint32_t> values;
    // An unset property comes back with format 0, so the vector stays empty. The length is in
    // bytes: a 12-value strut is 48 bytes, and 48 / 4 = 12.
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

TEST(X11AppBarShell, ReservesTheStripOnARealXServer) {
    if (std::getenv(kChildVariable)) GTEST_SKIP() << "this is the child";
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty()) GTEST_SKIP() << "no xvfb-run";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // With -a, xvfb-run picks a free server number, so runs side by side do not collide. The
    // filter keeps the child to its own test.
    child.start(xvfb, {QStringLiteral("-a"), QCoreApplication::applicationFilePath(),
                       QStringLiteral("--gtest_filter=X11AppBarShellChild.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (!output.contains(QLatin1String(kChildStarted))) GTEST_SKIP() << "no X server could be started";
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
}

TEST(X11AppBarShellChild, DockStrutAndAutoHideEdge) {
    if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs under an X server only";
    std::puts(kChildStarted);
    // Output to a pipe is buffered. Without the flush a crash later on would lose the marker, and
    // the parent would skip instead of failing.
    std::fflush(stdout);
    xcb_connection_t* c = Connection();
    ASSERT_NE(c, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char* autoHide = X11AppBarShell::kAutoHideProperty;

    auto shell = X11AppBarShell::Open();
    ASSERT_NE(shell, nullptr);
    test::TestPlatform tp;
    QWidget owner;
    owner.show();
    auto bar = std::make_unique<CAppBarDlg>(tp.platform, *shell, &owner);
    const auto window = static_cast<xcb_window_t>(bar->winId());
    const QRect docked = bar->DockedRect();
    // DockedRect() is in Qt's logical pixels while X11 properties count device pixels, so the
    // strut checks below scale by this ratio.
    const qreal ratio = bar->devicePixelRatioF();

    EXPECT_EQ(Property(c, window, "_NET_WM_WINDOW_TYPE").at(0), Atom(c, "_NET_WM_WINDOW_TYPE_DOCK"));
    // The dock is its owner's transient, which keeps it above a screen-sized owner.
    EXPECT_EQ(Property(c, window, "WM_TRANSIENT_FOR"), (std::vector<uint32_t>{static_cast<uint32_t>(owner.winId())}));
    const std::vector<uint32_t> strut = Property(c, window, "_NET_WM_STRUT_PARTIAL");
    // The size is asserted first because the checks below index up to strut[9].
    ASSERT_EQ(strut.size(), 12u);
    EXPECT_EQ(strut[2], static_cast<uint32_t>(qRound(docked.height() * ratio)));  // top
    EXPECT_EQ(strut[0] + strut[1] + strut[3], 0u);
    EXPECT_EQ(strut[8], 0u);
    // Entries 8 and 9 are the first and last column of the top strut. The last one is inclusive: a
    // bar 1000 device pixels wide ends at 999.
    EXPECT_EQ(strut[9], static_cast<uint32_t>(qRound(docked.width() * ratio)) - 1);

    // Auto-hidden, the bar reserves nothing and is the top edge's auto-hide bar.
    ASSERT_TRUE(bar->SetAutoHide(true));
    EXPECT_TRUE(Property(c, window, "_NET_WM_STRUT_PARTIAL").empty());
    EXPECT_EQ(Property(c, root, autoHide), (std::vector<uint32_t>{0, window, 0, 0}));
    // Here false accompanies a switch that worked: the strut is back and the root property is
    // gone.
    ASSERT_FALSE(bar->SetAutoHide(false));
    EXPECT_EQ(Property(c, window, "_NET_WM_STRUT_PARTIAL").size(), 12u);
    EXPECT_TRUE(Property(c, root, autoHide).empty());

    // A program that died as the top edge's auto-hide bar does not block the edge.
    const uint32_t gone[4] = {0, 0x7ffffff0u, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, Atom(c, autoHide), XCB_ATOM_WINDOW, 32, 4, gone);
    // xcb queues requests, so the flush sends the stale entry to the server before SetAutoHide
    // looks at the edge.
    xcb_flush(c);
    EXPECT_TRUE(bar->SetAutoHide(true));

    // Closing the toolbar clears what it set.
    bar.reset();
    // The bar was still auto-hidden when it was destroyed, so its entry on the root window had to
    // be removed by the destruction itself.
    EXPECT_TRUE(Property(c, root, autoHide).empty());
}

}  // namespace
}  // namespace vantrel
