#include "app/vantrel_dlg.h"
#include "options/picture_text_dlg.h"
#include "persistence/color_ref.h"
#include "toolbar/app_bar_codes.h"

#include "support/fixtures.h"
#include "support/test_platform.h"

#include <QPaintEvent>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Failures list a region's rectangles.
static void PrintTo(const QRegion& region, std::ostream* os) {
    for (const QRect& r : region) *os << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}

namespace vantrel {
namespace {

// Records the region of every paint of a widget.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    std::vector<QRegion> regions;
};

// The main window showing one red picture on black, its captions in white.
struct Shown {
    Shown() {
        services.profile.WriteProfileInt("Config", "ShowLoadOnStart", 0);
        window = std::make_unique<CVantrelDlg>(services.platform, QStringList{});
        window->OnInitDialog();
        window->settings.BkColor = ToColorRef(Qt::black);
        window->settings.TextColor = ToColorRef(Qt::white);
        window->settings.ShowLoadingText = 0;
        window->settings.StretchPics = 0;
        window->settings.LfPicText.lfHeight = -24;
        auto item = std::make_unique<CPictureItem>();
        item->path = dir.filePath(QStringLiteral("p.png"));
        item->name = QStringLiteral("p.png");
        test::WritePicture(item->path, 40, 30, Qt::red);
        item->caption = QStringLiteral("Old caption at the bottom");
        item->placement = 7;
        window->slideShow.pictures.Append(std::move(item));
        window->OnAppBarCallback(ABC_NEXT, 0);
        Settle();
    }
    CPictureItem& Item() { return window->slideShow.pictures.At(0); }
    // Lets every pending paint reach the window's backing store.
    void Settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // What the window system shows of the window now (its backing store, not a new paint).
    QImage OnScreen() { return window->screen()->grabWindow(window->winId()).toImage(); }

    QTemporaryDir dir;
    test::TestPlatform services;
    std::unique_ptr<CVantrelDlg> window;
};

// Counts the caption's white pixels in a band of rows.
int WhiteIn(const QImage& image, int top, int bottom) {
    int white = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x) white += image.pixelColor(x, y).green() > 128;
    return white;
}

// The caption dialog's OK repaints the old and the new caption's bands only, and the screen then
// shows the new caption and no trace of the old one.
TEST(Repaint, CaptionEditRepaintsTheOldAndNewCaptionOnly) {
    Shown s;
    CVantrelDlg& w = *s.window;
    const QImage before = s.OnScreen();
    ASSERT_FALSE(before.isNull());
    const int h = before.height();
    ASSERT_GT(WhiteIn(before, h / 2, h), 0) << "the old caption at the bottom";
    ASSERT_EQ(WhiteIn(before, 0, h / 2), 0);
    const std::optional<QRegion> oldBand = w.picturePainter.CaptionRegion(s.Item(), &w);
    ASSERT_TRUE(oldBand);

    PaintRecorder paints(w);
    s.services.prompts.dialogHandlers.push_back([](QDialog& box) {
        auto& dialog = static_cast<CPictureTextDlg&>(box);
        dialog.text = QStringLiteral("New caption at the top");
        dialog.placement = 0;
        return static_cast<int>(QDialog::Accepted);
    });
    w.SetPictureText();
    s.Settle();

    const std::optional<QRegion> newBand = w.picturePainter.CaptionRegion(s.Item(), &w);
    ASSERT_TRUE(newBand);
    QRegion painted;
    for (const QRegion& region : paints.regions) painted |= region;
    EXPECT_EQ(painted, *oldBand | *newBand);
    EXPECT_FALSE(painted.contains(w.rect().center())) << "the picture itself is not repainted";

    const QImage after = s.OnScreen();
    EXPECT_GT(WhiteIn(after, 0, h / 2), 0) << "the new caption is shown";
    EXPECT_EQ(WhiteIn(after, h / 2, h), 0) << "the old caption is gone";
    EXPECT_EQ(after.pixelColor(after.rect().center()), QColor(Qt::red));

    // Cancel changes nothing and repaints nothing.
    paints.regions.clear();
    s.services.prompts.dialogHandlers.push_back([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    w.SetPictureText();
    s.Settle();
    EXPECT_TRUE(paints.regions.empty());
}

}  // namespace
}  // namespace vantrel
