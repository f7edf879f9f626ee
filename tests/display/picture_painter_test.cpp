#include "display/early_picture.h"
#include "display/picture_cache.h"
#include "display/picture_view.h"

#include "display/picture_layout.h"
#include "engine/slide_show.h"
#include "image/picture_image.h"
#include "persistence/color_ref.h"
#include "persistence/vantrel_settings.h"
#include "picture_image_fixtures.h"
#include "support/fixtures.h"
#include "support/quiet_slide_show_host.h"
#include "support/test_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <vector>

namespace vantrel {

static void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

const QColor Background = Qt::blue;
const QColor Stale = Qt::magenta;  // what the window showed before the paint

// Records what the paint asks of the window; the status text behaves like the toolbar's.
class FakeHost : public PicturePainterHost {
public:
    bool HasToolbar() override { return toolbar; }
    bool ToolbarAutoHide() override { return autoHide; }
    int ToolbarHeight() override { return toolbarHeight; }
    void SetStatusText(const QString& text, bool append) override {
        if (failStatus) throw std::runtime_error("status line");
        status = append ? status + text : text;
        if (!append) {
            saved = text;
            ++replacements;
        }
        statusLog.push_back(status);
    }
    void RestoreStatusText() override { status = saved; }
    void PlaySlideSound() override {
        ++sounds;
        paintingDuringSound = painter && painter->painting;
    }
    void InvalidateWindow() override { ++invalidations; }

    bool toolbar = false;
    bool autoHide = false;
    int toolbarHeight = 0;
    bool failStatus = false;
    QString status, saved;
    int replacements = 0;  // status texts set (not appended)
    std::vector<QString> statusLog;
    int sounds = 0;
    bool paintingDuringSound = false;
    int invalidations = 0;
    const CPictureView* painter = nullptr;
};

class PicturePainterTest : public ::testing::Test {
protected:
    static constexpr int Width = 200;
    static constexpr int Height = 100;

    PicturePainterTest() {
        settings.BkColor = ToColorRef(Background);
        settings.StretchPics = 0;
        settings.LoadPicsToMem = 0;
        host.painter = &painter;
        // Paints come back to back here; only the burst's own test counts them as a burst, and only
        // the far pictures' own test waits for the keys to rest.
        painter.Cache().burstMs = 0;
        painter.Cache().farIdleMs = 0;
    }
    // A test that failed with decodes held lets them go before the cache waits for them.
    ~PicturePainterTest() override { gate.release(1000); }

    QString WriteFile(const QString& name, int w, int h, const QColor& color = Qt::red) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(test::WritePicture(path, w, h, color));
        return path;
    }

    CPictureItem& Add(const QString& name, const QString& path) {
        auto item = std::make_unique<CPictureItem>();
        item->name = name;
        item->path = path;
        CPictureItem& added = *item;
        show.Pictures().Append(std::move(item));
        return added;
    }

    CPictureItem& AddPicture(const QString& name, int w, int h, const QColor& color = Qt::red) {
        return Add(name, WriteFile(name, w, h, color));
    }

    PaintFrame Frame() const {
        PaintFrame frame;
        frame.client = frame.clientRect = {0, 0, Width, Height};
        frame.erase = false;
        return frame;
    }

    // A picture whose neighbouring pixels all differ, so that a shifted or rescaled draw shows;
    // with `transparentPart` its right three quarters are see-through.
    QString WritePattern(const QString& name, int w, int h, bool transparentPart = false) {
        QImage image(w, h, transparentPart ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelColor(x, y,
                                    transparentPart && x >= w / 4
                                        ? QColor(Qt::transparent)
                                        : QColor((x * 37) % 256, (y * 53) % 256, ((x + y) * 11) % 256));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Paints over what the window showed before; in memory modes 1 and 2 the preparation the paint
    // left for after it then runs, as the window's event loop runs it, and (unless `settle` is off)
    // its reads and decodes are waited for.
    QImage Paint(const PaintFrame& frame, const QColor& before = Stale) {
        canvas.fill(before);
        {
            QPainter p(&canvas);
            painter.OnPaint(p, frame);
        }
        if (settings.LoadPicsToMem == 1 || settings.LoadPicsToMem == 2) {
            QCoreApplication::sendPostedEvents();
            if (settle) {
                EXPECT_TRUE(test::WaitUntil([&] { return !painter.Cache().IsBusy(); }));
            }
        }
        return canvas;
    }
    QImage Paint() { return Paint(Frame()); }

    QColor At(int x, int y) const { return canvas.pixelColor(x, y); }

    // Every raster is made on a worker, each decode waiting at `gate` (counted in `entered`),
    // and a paint does not wait for one.
    void GateDecodes(CPictureCache& cache) {
        settle = false;
        cache.inlinePixels = 0;
        cache.graceMs = 0;
        cache.decodeHook = [this](int) {
            ++entered;
            gate.tryAcquire(1, 10000);
        };
    }
    QSemaphore gate;
    std::atomic<int> entered{0};
    bool settle = true;

    int InMemoryCount() const {
        int held = 0;
        for (int i = 0; i < show.Pictures().Count(); ++i) held += show.Pictures().At(i).inMemory ? 1 : 0;
        return held;
    }

    QTemporaryDir dir;
    test::TestPlatform services;
    CVantrelSettings settings;
    test::QuietSlideShowHost slideHost;
    CSlideShow show{settings, slideHost};
    CPictureImage startImage;
    FakeHost host;
    CPictureView painter{settings, show, startImage, host, services.prompts};
    QImage canvas{Width, Height, QImage::Format_RGB32};
};

TEST_F(PicturePainterTest, StartPictureCentredWhileNoPictureIsCurrent) {
    ASSERT_TRUE(startImage.LoadFromFile(WriteFile("start.png", 30, 20, Qt::green)));
    AddPicture("a.png", 10, 10);
    show.SetCurrent(-1);
    Paint();
    // Natural size at (85, 40)-(115, 60), the background all around.
    EXPECT_EQ(At(85, 40), QColor(Qt::green));
    EXPECT_EQ(At(114, 59), QColor(Qt::green));
    for (QPoint outside : {QPoint(84, 50), QPoint(115, 50), QPoint(100, 39), QPoint(100, 60), QPoint(0, 0)})
        EXPECT_EQ(At(outside.x(), outside.y()), Background) << outside.x() << "," << outside.y();
    EXPECT_EQ(host.sounds, 0);
    EXPECT_TRUE(host.statusLog.empty());
    EXPECT_FALSE(painter.painting);
}

// A paint of part of the window gives there the pixels of a full paint and leaves the rest alone;
// a picture outside the part is not decoded.
TEST_F(PicturePainterTest, PaintOfARegionMatchesTheFullPaintThereAndTouchesNothingElse) {
    const QColor Before = Qt::yellow;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QRegion region;
        bool missesPicture = false;
        bool erase = false;
        // A stretched see-through picture drawn over what the window showed: only a full paint
        // knows what lay under it, and one is asked for.
        bool asksFullRepaint = false;
    };
    const Case cases[] = {
        {"natural size, across the picture's corner",
         [&] { Add("n.png", WritePattern("n.png", 60, 40)); },  // at (70, 30)-(130, 70)
         QRegion(50, 20, 40, 30)},
        {"fitted, zoomed and panned, two rectangles",
         [&] {
             settings.StretchPics = 1;
             settings.LoadPicsToMem = 2;
             CPictureItem& item = Add("z.png", WritePattern("z.png", 400, 200));
             item.zoom = 2;  // 40 and 20 more on each side at 96 dpi
             item.panValid = 1;
             item.panRect = {-60, -30, 220, 110};
         },
         QRegion(10, 10, 30, 30) | QRegion(150, 60, 41, 31)},
        {"a small picture enlarged",
         [&] {
             settings.StretchPics = 1;
             Add("s.png", WritePattern("s.png", 20, 10));
         },
         QRegion(95, 45, 13, 9)},
        {"a small see-through picture enlarged over the background",
         [&] {
             settings.StretchPics = 1;
             Add("st.png", WritePattern("st.png", 20, 10, true));
         },
         QRegion(3, 45, 13, 9) | QRegion(150, 10, 20, 80), false, true},
        {"a small see-through picture enlarged over what was there",
         [&] {
             settings.StretchPics = 1;
             Add("so.png", WritePattern("so.png", 20, 10, true));
         },
         QRegion(3, 45, 13, 9), false, false, true},
        {"caption cut through its glyphs",
         [&] {
             settings.TextColor = 0xFFFFFF;
             settings.LfPicText.lfHeight = -20;
             CPictureItem& item = Add("c.png", WritePattern("c.png", 200, 100));
             item.caption = QStringLiteral("HWHWHWHW");
             item.placement = placement::BottomCentre;
         },
         QRegion(0, Height - 30, Width / 2 + 7, 30)},
        {"Loading... through a transparent picture",
         [&] {
             settings.UseOptBkgndPaint = 0;
             settings.ShowLoadingText = 1;
             settings.OutTextPlacement = placement::Centre;
             settings.TextColor = 0xFFFFFF;
             Add("t.png", WritePattern("t.png", 200, 100, true));
         },
         QRegion(90, 40, 15, 20)},
        {"the start picture",
         [&] {
             ASSERT_TRUE(startImage.LoadFromFile(WritePattern("start.png", 30, 20)));
             show.SetCurrent(-1);
         },
         QRegion(80, 45, 30, 30)},
        {"only background beside the picture", [&] { Add("b.png", WritePattern("b.png", 60, 40)); },
         QRegion(0, 0, 50, Height), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show.Pictures().Clear();
        show.SetCurrent(0);
        settings = CVantrelSettings();
        settings.BkColor = ToColorRef(Background);
        settings.StretchPics = 0;
        settings.LoadPicsToMem = 0;
        settings.ShowLoadingText = 0;
        c.arrange();
        const auto decodes = [&] {
            int total = painter.DecodeCount();
            for (int i = 0; i < show.Pictures().Count(); ++i) total += show.Pictures().At(i).image.DecodeCount();
            return total;
        };
        const int decodesBefore = decodes();

        PaintFrame frame = Frame();
        frame.erase = c.erase;
        PaintFrame partial = frame;
        partial.region = c.region;
        const int invalidationsBefore = host.invalidations;
        const QImage part = Paint(partial, Before);
        EXPECT_EQ(host.invalidations - invalidationsBefore, c.asksFullRepaint ? 1 : 0);
        if (c.missesPicture) {
            EXPECT_EQ(decodes(), decodesBefore);
        }
        const QImage full = Paint(frame, Before);

        int differing = 0, touchedOutside = 0, showingMoreThanBackground = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                if (c.region.contains(QPoint(x, y))) {
                    differing += part.pixel(x, y) != full.pixel(x, y);
                    showingMoreThanBackground += full.pixelColor(x, y) != Background;
                } else {
                    touchedOutside += part.pixelColor(x, y) != Before;
                }
            }
        if (!c.asksFullRepaint) {
            EXPECT_EQ(differing, 0);
        }
        EXPECT_EQ(touchedOutside, 0);
        EXPECT_EQ(showingMoreThanBackground > 0, !c.missesPicture);
    }
}

// The caption's region holds every pixel the caption paints, wherever it is placed; it is known only
// for the picture last painted.
TEST_F(PicturePainterTest, CaptionRegionHoldsTheCaption) {
    settings.BkColor = 0;
    settings.TextColor = 0xFFFFFF;
    settings.ShowLoadingText = 0;
    settings.LfPicText.lfHeight = -20;
    CPictureItem& item = Add("a.png", dir.filePath("missing.png"));
    CPictureItem& other = Add("b.png", dir.filePath("missing.png"));
    item.caption = other.caption = QStringLiteral("HWHWHWHWHWHWHWHWHWHWHWHWHW");
    show.SetCurrent(0);
    EXPECT_FALSE(painter.CaptionRegion(item, &canvas)) << "nothing painted yet";

    for (const TextPlacement at : {placement::TopLeft, placement::Centre, placement::BottomRight}) {
        item.placement = at;
        Paint();
        const std::optional<QRegion> region = painter.CaptionRegion(item, &canvas);
        ASSERT_TRUE(region) << at;
        int inside = 0, outside = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (At(x, y).red() > 0) (region->contains(QPoint(x, y)) ? inside : outside)++;
        EXPECT_GT(inside, 0) << at;
        EXPECT_EQ(outside, 0) << at;
        EXPECT_LT(region->boundingRect().height(), Height / 2) << at;
    }
    EXPECT_FALSE(painter.CaptionRegion(other, &canvas)) << "not the picture on screen";
    for (const TextPlacement at : {placement::TopLeft, TextPlacement{9}}) {
        item.placement = at;
        item.caption = at == placement::TopLeft ? QString() : item.caption;
        const std::optional<QRegion> region = painter.CaptionRegion(item, &canvas);
        ASSERT_TRUE(region) << at;
        EXPECT_TRUE(region->isEmpty()) << at;
    }
}

TEST_F(PicturePainterTest, EraseOutsideAPaint) {
    ASSERT_TRUE(startImage.LoadFromFile(WriteFile("start.png", 30, 20, Qt::green)));
    QPainter p(&canvas);
    show.SetCurrent(-1);
    EXPECT_TRUE(painter.OnEraseBkgnd(p, Frame()));
    EXPECT_EQ(At(100, 50), QColor(Qt::green));
    EXPECT_EQ(At(5, 5), Background);
    EXPECT_EQ(host.invalidations, 0);

    AddPicture("a.png", 10, 10);
    show.SetCurrent(0);
    EXPECT_TRUE(painter.OnEraseBkgnd(p, Frame()));
    EXPECT_EQ(At(100, 50), Background);
    EXPECT_EQ(host.invalidations, 1);
}

TEST_F(PicturePainterTest, OptimizedBackgroundLeavesTheAreaUnderThePicture) {
    // Left half opaque red, right half transparent.
    QImage half(40, 20, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    QPainter(&half).fillRect(0, 0, 20, 20, Qt::red);
    const QString path = dir.filePath("half.png");
    ASSERT_TRUE(half.save(path));
    Add("half.png", path);
    show.SetCurrent(0);

    struct Case {
        int optimized;
        bool erase;
        QColor underTransparentHalf;
    };
    const Case cases[] = {{1, false, Stale}, {0, false, Background}, {1, true, Background}};
    for (const Case& c : cases) {
        settings.UseOptBkgndPaint = c.optimized;
        PaintFrame frame = Frame();
        frame.erase = c.erase;
        Paint(frame);
        // Natural size at (80, 40)-(120, 60).
        EXPECT_EQ(At(90, 50), QColor(Qt::red)) << c.optimized << c.erase;
        EXPECT_EQ(At(110, 50), c.underTransparentHalf) << c.optimized << c.erase;
        EXPECT_EQ(At(10, 10), Background) << c.optimized << c.erase;
        EXPECT_EQ(At(100, 61), Background) << c.optimized << c.erase;
    }
}

TEST_F(PicturePainterTest, StretchedPictureFillsTheWidth) {
    settings.StretchPics = 1;
    AddPicture("wide.png", 40, 10);
    show.SetCurrent(0);
    Paint();
    // 40 x 10 fitted to 200 x 100: (0, 25)-(200, 75).
    EXPECT_EQ(At(0, 25), QColor(Qt::red));
    EXPECT_EQ(At(199, 74), QColor(Qt::red));
    EXPECT_EQ(At(100, 24), Background);
    EXPECT_EQ(At(100, 75), Background);
}

// A picture that cannot be shown leaves the background, also where the window showed something
// before (a header that reads but pixels that do not), and the status line says why (set once), in
// every memory mode.
TEST_F(PicturePainterTest, UndecodablePictureLeavesTheBackgroundAndSaysWhy) {
    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) noise.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x * y) % 256));
    QByteArray damaged = test::Encoded(noise, "png");
    for (qsizetype i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i) damaged[i] = char(~damaged[i]);
    ASSERT_TRUE(test::WriteBytes(dir.filePath("damaged.png"), damaged));
    ASSERT_TRUE(test::WriteBytes(dir.filePath("text.png"), "just some words"));
    const struct {
        const char* name;
        const char* why;
    } cases[] = {{"missing.png", "cannot be read"}, {"text.png", "not a picture"}, {"damaged.png", "damaged"}};
    for (const auto& c : cases) {
        show.Pictures().Clear();
        Add(c.name, dir.filePath(c.name));
        show.SetCurrent(0);
        for (int mode : {0, 1, 2})
            for (int stretch : {0, 1}) {
                SCOPED_TRACE(testing::Message() << c.name << ", mode " << mode << ", stretch " << stretch);
                settings.LoadPicsToMem = mode;
                settings.StretchPics = stretch;
                settings.ShowFileState = 1;
                const int replacements = host.replacements;
                Paint();
                EXPECT_EQ(host.replacements - replacements, 1) << "the status line is set once a paint";
                EXPECT_EQ(At(100, 50), Background);
                EXPECT_EQ(At(0, 0), Background);
                EXPECT_EQ(host.status, QStringLiteral("1 of 1      Cannot show %1: %2").arg(c.name, c.why));
            }
    }
}

TEST_F(PicturePainterTest, StatusLineAndSoundOfEveryPaint) {
    for (int i = 0; i < 10; ++i) AddPicture(QStringLiteral("p%1.png").arg(i), 4, 4);
    show.SetCurrent(2);
    const std::pair<int, QString> cases[] = {
        {0, QStringLiteral("3 of 10      ")},
        {1, QStringLiteral("3 of 10      Name:  p2.png")},
        {2, QStringLiteral("3 of 10      Path:  ") + dir.filePath("p2.png")},
        {7, QStringLiteral("3 of 10      ")},
    };
    int paints = 0;
    for (const auto& [state, text] : cases) {
        settings.ShowFileState = state;
        Paint();
        ++paints;
        EXPECT_EQ(host.status, text) << state;
        EXPECT_EQ(host.sounds, paints);
    }
    EXPECT_TRUE(host.paintingDuringSound);
    EXPECT_FALSE(painter.painting);
}

TEST_F(PicturePainterTest, MemoryModesDecodeTurnAndFree) {
    CPictureItem& item = AddPicture("a.png", 40, 20);
    item.rotation = 1;
    show.SetCurrent(0);
    for (const int mode : {0, 2, 1}) {
        settings.LoadPicsToMem = mode;
        item.image.Free();
        item.inMemory = 0;
        if (mode == 0) {
            // Held, as an added picture is: mode 0 lets it go.
            ASSERT_TRUE(item.LoadImage());
        }
        Paint();
        const bool held = mode != 0;
        EXPECT_EQ(item.inMemory != 0, held) << mode;
        EXPECT_EQ(item.image.IsLoaded(), held) << mode;
        if (held) {
            EXPECT_EQ(item.image.width, 20u) << mode;
            EXPECT_EQ(item.image.height, 40u) << mode;
        }
        // Turned a quarter: portrait at (90, 30)-(110, 70).
        EXPECT_EQ(At(100, 31), QColor(Qt::red)) << mode;
        EXPECT_EQ(At(100, 68), QColor(Qt::red)) << mode;
        EXPECT_EQ(At(85, 50), Background) << mode;
        if (mode == 0) {
            EXPECT_EQ(item.panRect, (Rect{90, 30, 110, 70}));
        }
    }
}

TEST_F(PicturePainterTest, ZoomAndPanOfAFittedPicture) {
    settings.StretchPics = 1;
    settings.LoadPicsToMem = 2;
    // Left half red, right half green.
    QImage halves(400, 200, QImage::Format_RGB32);
    halves.fill(Qt::green);
    QPainter(&halves).fillRect(0, 0, 200, 200, Qt::red);
    const QString path = dir.filePath("halves.png");
    ASSERT_TRUE(halves.save(path));
    CPictureItem& item = Add("halves.png", path);
    show.SetCurrent(0);
    item.zoom = 1;
    PaintFrame frame = Frame();
    frame.dpiX = frame.dpiY = 100;
    // Fitted to (0, 0)-(200, 100); one step grows it by 20 sideways and 10 up and down, so the halves
    // meet at x = 100. Dragged 10 left and 5 up.
    frame.dragging = true;
    frame.dragStart = {100, 50};
    frame.dragPoint = {90, 45};
    Paint(frame);
    EXPECT_EQ(item.panRect, (Rect{-30, -15, 210, 105}));
    EXPECT_EQ(item.panPoint, QPoint(90, 45));
    EXPECT_TRUE(item.panValid);

    // Released: the picture stays where it was dragged, the halves meeting at x = 90.
    frame.dragging = false;
    Paint(frame);
    EXPECT_EQ(At(85, 50), QColor(Qt::red));
    EXPECT_EQ(At(95, 50), QColor(Qt::green));

    // Zoomed out: laid out afresh, the halves meet in the middle again.
    item.ZoomOut();
    Paint(frame);
    EXPECT_EQ(At(95, 50), QColor(Qt::red));
    EXPECT_EQ(At(105, 50), QColor(Qt::green));
}

TEST_F(PicturePainterTest, NaturalSizePictureZoomsButDoesNotPan) {
    settings.LoadPicsToMem = 2;
    CPictureItem& item = AddPicture("small.png", 40, 20);
    show.SetCurrent(0);
    item.zoom = 1;
    PaintFrame frame = Frame();
    frame.dpiX = frame.dpiY = 10;
    frame.dragging = true;
    frame.dragStart = {100, 50};
    frame.dragPoint = {80, 40};
    Paint(frame);
    // (80, 40)-(120, 60) grown by 20 and 10: (60, 30)-(140, 70), where it stays.
    EXPECT_FALSE(item.panValid);
    EXPECT_EQ(At(60, 30), QColor(Qt::red));
    EXPECT_EQ(At(139, 69), QColor(Qt::red));
    EXPECT_EQ(At(59, 50), Background);
    EXPECT_EQ(At(140, 50), Background);
}

TEST_F(PicturePainterTest, CaptionInTheBottomRowOrNowhere) {
    settings.BkColor = 0;
    settings.TextColor = 0xFFFFFF;
    settings.ShowLoadingText = 0;
    settings.LfPicText.lfHeight = -20;
    CPictureItem& item = Add("a.png", dir.filePath("missing.png"));
    item.caption = QStringLiteral("HHHHHHHH");
    show.SetCurrent(0);
    const int cy = QFontMetrics(settings.LfPicText.ToQFont(), &canvas).height();

    struct Case {
        int mode;
        TextPlacement placement;
        bool drawn;
    };
    for (const Case c : {Case{0, 7, true}, Case{2, 7, true}, Case{1, 7, true}, Case{0, 9, false}, Case{0, -1, false}}) {
        settings.LoadPicsToMem = c.mode;
        item.placement = c.placement;
        Paint();
        int inLine = 0, elsewhere = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (At(x, y).red() > 128) (y >= Height - 13 - cy && y < Height - 13 ? inLine : elsewhere)++;
        EXPECT_EQ(inLine > 0, c.drawn) << c.mode << " " << c.placement;
        EXPECT_EQ(elsewhere, 0) << c.mode << " " << c.placement;
    }
}

// Walks a list of five in display order, forward and over the end, in preload mode.
class PreloadWalkTest : public PicturePainterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PreloadWalkTest, NextTwoPicturesHeldAndAtMostFour) {
    const bool reversed = GetParam();
    settings.LoadPicsToMem = 1;
    settings.SortType = reversed ? 1 : 0;
    const int count = 5;
    for (int i = 0; i < count; ++i) {
        CPictureItem& item = AddPicture(QStringLiteral("p%1.png").arg(i), 8, 8);
        item.order = reversed ? count - 1 - i : i;
    }
    const auto indexAt = [&](int position) { return reversed ? count - 1 - position : position; };

    show.SetCurrent(-1);
    for (int step = 0; step < 2 * count; ++step) {
        show.SetPrevious(show.Current());
        show.SetCurrent(show.Current() + 1 == count ? 0 : show.Current() + 1);
        Paint();
        const int next = show.Current() + 1 == count ? 0 : show.Current() + 1;
        const int afterNext = next + 1 == count ? 0 : next + 1;
        EXPECT_TRUE(show.Pictures().At(indexAt(show.Current())).inMemory) << "position " << show.Current();
        EXPECT_TRUE(show.Pictures().At(indexAt(next)).inMemory) << "position " << show.Current();
        EXPECT_TRUE(show.Pictures().At(indexAt(afterNext)).inMemory) << "position " << show.Current();
        EXPECT_LE(InMemoryCount(), 4) << "position " << show.Current();
        ASSERT_GE(host.statusLog.size(), 2u);
        EXPECT_EQ(host.statusLog.back(), host.saved + QStringLiteral("    Loading next to mem... "));
        EXPECT_EQ(host.status, host.saved);
    }
}

INSTANTIATE_TEST_SUITE_P(ListOrderAndSorted, PreloadWalkTest, ::testing::Bool());

TEST_F(PicturePainterTest, LastToFirstPreloadsTheSecondAndThird) {
    settings.LoadPicsToMem = 1;
    // All held beforehand, as added pictures are.
    for (int i = 0; i < 5; ++i) {
        CPictureItem& item = AddPicture(QStringLiteral("p%1.png").arg(i), 8, 8);
        ASSERT_TRUE(item.image.LoadFromFile(item.path));
        item.inMemory = 1;
    }
    show.Pictures().At(1).image.Free();
    show.Pictures().At(1).inMemory = 0;
    show.SetPrevious(4);
    show.SetCurrent(0);
    Paint();
    const bool expected[] = {true, true, true, false, true};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(show.Pictures().At(i).inMemory != 0, expected[i]) << i;
        EXPECT_EQ(show.Pictures().At(i).image.IsLoaded(), expected[i]) << i;
    }
}

// The preload has the next picture's raster made on a worker at the size and turn it will be
// drawn, so the step to it decodes nothing.
TEST_F(PicturePainterTest, PreloadMakesTheNextRasterAtItsDrawnSize) {
    settings.LoadPicsToMem = 1;
    const struct {
        int rotation;
        QSize drawn;  // 400 x 200 fitted to the 200 x 100 window, turned or not
    } cases[] = {{0, {200, 100}}, {1, {50, 100}}};
    for (const auto& c : cases) {
        show.Pictures().Clear();
        AddPicture("first.png", 400, 200, Qt::red);
        CPictureItem& next = AddPicture("next.png", 400, 200, Qt::green);
        next.rotation = c.rotation;
        show.SetPrevious(-1);
        show.SetCurrent(0);
        Paint();
        ASSERT_TRUE(next.inMemory) << c.rotation;
        ASSERT_TRUE(test::WaitUntil([&] { return next.image.HasRasterFor(c.drawn); })) << c.rotation;
        EXPECT_EQ(next.image.DecodeCount(), 1) << c.rotation;

        show.SetPrevious(0);
        show.SetCurrent(1);
        Paint();
        EXPECT_EQ(next.image.DecodeCount(), 1) << "shown without decoding, rotation " << c.rotation;
        EXPECT_EQ(At(100, 50), QColor(Qt::green)) << c.rotation;
        if (c.rotation == 1) {
            EXPECT_EQ(At(70, 50), Background);
        }
    }
}

// A step made while the worker may still read or decode the picture shows it all the same; an
// entry that turned meanwhile does not take the stale picture.
TEST_F(PicturePainterTest, StepDuringThePreloadAndAStaleRaster) {
    settings.LoadPicsToMem = 1;
    settle = false;
    AddPicture("first.png", 400, 200, Qt::red);
    CPictureItem& next = AddPicture("next.png", 400, 200, Qt::green);
    AddPicture("third.png", 400, 200, Qt::blue);
    // The third picture's read is held back until the picture has turned.
    QSemaphore gate;
    painter.Cache().decodeHook = [&](int index) {
        if (index == 2) gate.tryAcquire(1, 10000);
    };
    show.SetCurrent(0);
    Paint();
    show.SetPrevious(0);
    show.SetCurrent(1);
    Paint();  // at once, the worker may not have started
    EXPECT_EQ(next.image.DecodeCount(), 1);
    EXPECT_EQ(At(100, 50), QColor(Qt::green));

    // The third picture is read on a worker; the entry is turned before it arrives.
    CPictureItem& third = show.Pictures().At(2);
    ASSERT_FALSE(third.inMemory);
    third.Rotate();
    gate.release();
    ASSERT_TRUE(test::WaitUntil([&] { return !painter.Cache().IsBusy(); }));
    EXPECT_FALSE(third.inMemory) << "the picture read before the turn is not taken";
    EXPECT_EQ(third.image.DecodeCount(), 0);
}

// Memory mode 0 keeps the picture on screen: a repaint decodes nothing, the file changed on disk
// is read again.
TEST_F(PicturePainterTest, ModeZeroRepaintDecodesOnlyAChangedFile) {
    CPictureItem& item = AddPicture("a.png", 40, 20, Qt::red);
    show.SetCurrent(0);
    Paint();
    Paint();
    EXPECT_EQ(painter.DecodeCount(), 1);
    EXPECT_FALSE(item.inMemory);

    ASSERT_TRUE(test::WritePicture(item.path, 20, 40, Qt::green));
    Paint();
    EXPECT_EQ(painter.DecodeCount(), 2);
    EXPECT_EQ(At(100, 50), QColor(Qt::green));
    EXPECT_EQ(At(85, 50), Background) << "the new, narrower picture";
}

// After a paint both neighbours are prepared, two ahead in the direction of travel (either way) and
// one behind; mode 1 keeps those four rasters and frees the rest, mode 2 keeps every picture's
// bytes and the rasters of a window that reaches further ahead than behind.
TEST_F(PicturePainterTest, NeighboursPreparedWithinTheModesMemoryBound) {
    const struct {
        int mode;
        std::vector<int> withRaster;  // offsets from the position shown
        int step;                     // the direction of travel
    } cases[] = {{1, {0, 1, -1, 2}, 1}, {1, {0, -1, 1, -2}, -1}, {2, {0, 1, -1, 2, 3, -2, 4, 5}, 1}};
    const int count = 12;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        show.Pictures().Clear();
        settings.LoadPicsToMem = c.mode;
        for (int i = 0; i < count; ++i) {
            CPictureItem& item = AddPicture(QStringLiteral("p%1.png").arg(i), 40, 20);
            if (c.mode == 2) {
                ASSERT_TRUE(item.LoadImage());  // as the loader reads them
            }
        }
        show.SetCurrent(5 - 3 * c.step);
        for (int step = 0; step < 3; ++step) {
            show.SetPrevious(show.Current());
            show.SetCurrent(show.Current() + c.step);
            Paint();
        }
        // Shown: position 5.
        for (int i = 0; i < count; ++i) {
            const CPictureItem& item = show.Pictures().At(i);
            const bool kept =
                std::find(c.withRaster.begin(), c.withRaster.end(), i - show.Current()) != c.withRaster.end();
            EXPECT_EQ(item.image.HasRasterFor({40, 20}), kept) << i;
            EXPECT_EQ(item.inMemory != 0, c.mode == 2 || kept) << i;
        }
    }
}

// Mode 2's pictures beyond the near ones (the picture shown, two ahead, one behind) wait for them:
// after the first paint none starts, not even once the near ones are done, while the keys go on;
// at the next step they go beside the near ones within the count at once; once the keys rest, one
// at a time. Each decode waits at the gate, and each picture is decoded once.
TEST_F(PicturePainterTest, ModeTwoPreparesItsFarPicturesAfterTheNearOnes) {
    settings.LoadPicsToMem = 2;
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(AddPicture(QStringLiteral("p%1.png").arg(i), 40, 20).LoadImage());  // as the loader reads them
    }
    CPictureCache& cache = painter.Cache();
    cache.aheadAtOnce = 2;
    cache.farIdleMs = 60'000;  // the keys do not rest until the test says so
    settle = false;
    std::mutex mutex;
    std::vector<int> order;
    cache.decodeHook = [&](int index) {
        {
            std::lock_guard lock(mutex);
            order.push_back(index);
        }
        gate.tryAcquire(1, 10000);
    };
    const auto entries = [&](size_t count) {
        EXPECT_TRUE(test::WaitUntil([&] {
            std::lock_guard lock(mutex);
            return order.size() == count;
        }));
        std::lock_guard lock(mutex);
        return order;
    };
    const auto done = [&](std::initializer_list<int> indices) {
        return test::WaitUntil([&] {
            return std::all_of(indices.begin(), indices.end(), [&](int i) {
                return show.Pictures().At(i).image.HasRasterFor({40, 20});
            });
        });
    };
    using Set = std::set<int>;

    // Shown 5, window 5 6 4 7, then 8 3 9 10 further out.
    show.SetPrevious(4);
    show.SetCurrent(5);
    Paint();
    std::vector<int> seen = entries(2);
    EXPECT_EQ(Set(seen.begin(), seen.end()), Set({6, 4})) << "the two nearest first";
    gate.release(2);
    EXPECT_EQ(entries(3).back(), 7) << "then the other near one";
    gate.release(1);
    ASSERT_TRUE(done({6, 4, 7}));
    EXPECT_EQ(cache.JobsLaunched(), 3) << "the far ones wait for the next step or the keys to rest";

    // Shown 6, window 6 7 5 8, then 9 4 10 11: 8 came near, 9 goes beside it, 10 and 11 wait.
    show.SetPrevious(5);
    show.SetCurrent(6);
    Paint();
    seen = entries(5);
    EXPECT_EQ(Set(seen.begin() + 3, seen.end()), Set({8, 9}));
    EXPECT_EQ(cache.JobsLaunched(), 5);

    // The keys rest: once 8 and 9 are done, 10 alone, then 11.
    cache.farIdleMs = 0;
    gate.release(2);
    EXPECT_EQ(entries(6).back(), 10);
    ASSERT_TRUE(done({8, 9}));
    EXPECT_EQ(cache.JobsLaunched(), 6) << "one far picture at a time";
    gate.release(1);
    EXPECT_EQ(entries(7).back(), 11);
    gate.release(1);
    ASSERT_TRUE(test::WaitUntil([&] { return !cache.IsBusy(); }));
    for (const int i : {4, 5, 6, 7, 8, 9, 10, 11}) {
        EXPECT_TRUE(show.Pictures().At(i).image.HasRasterFor({40, 20})) << i;
        EXPECT_EQ(show.Pictures().At(i).image.DecodeCount(), 1) << i;
    }
    EXPECT_EQ(cache.DecodesRun(), 7);
}

// In a burst of steps mode 2's far pictures that wait their turn go on as the workers come free (the
// keys run towards them), though the burst starts nothing new for the pictures around.
TEST_F(PicturePainterTest, ModeTwoFarPicturesGoOnInABurst) {
    settings.LoadPicsToMem = 2;
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(AddPicture(QStringLiteral("p%1.png").arg(i), 40, 20).LoadImage());
    }
    CPictureCache& cache = painter.Cache();
    cache.aheadAtOnce = 2;
    cache.farIdleMs = 60'000;
    GateDecodes(cache);
    show.SetPrevious(4);
    show.SetCurrent(5);
    Paint();  // 5 on the workers, then 6 and 4; 7 and the far ones 8 3 9 10 wait
    ASSERT_TRUE(test::WaitUntil([&] { return entered == 3; }));
    cache.burstMs = 60'000;  // every step below comes in the burst
    show.SetPrevious(5);
    show.SetCurrent(6);
    Paint();
    const int started = cache.JobsStarted();
    gate.release(3);
    ASSERT_TRUE(test::WaitUntil([&] { return entered == 5; })) << "7, and 8 beside it";
    gate.release(100);
    ASSERT_TRUE(test::WaitUntil([&] { return !cache.IsBusy(); }));
    EXPECT_EQ(cache.JobsStarted(), started) << "nothing new in the burst";
    for (const int i : {7, 8, 9, 10}) {
        EXPECT_EQ(show.Pictures().At(i).image.DecodeCount(), 1) << i;
    }
    EXPECT_EQ(show.Pictures().At(3).image.DecodeCount(), 0) << "out of the window: dropped";
}

// With a delay the preparation a paint asks for waits for it: nothing for the neighbours starts at
// the next turn of the event loop (while the display copies the frame), all of it after the delay.
TEST_F(PicturePainterTest, PreparationStartsOnlyAfterItsDelay) {
    settings.LoadPicsToMem = 1;
    for (int i = 0; i < 5; ++i) AddPicture(QStringLiteral("p%1.png").arg(i), 40, 20);
    CPictureCache& cache = painter.Cache();
    cache.preparationDelayMs = 300;
    settle = false;
    show.SetCurrent(1);
    Paint();
    QCoreApplication::processEvents();
    EXPECT_EQ(cache.JobsStarted(), 0) << "the picture shown is read and decoded at its paint";
    EXPECT_TRUE(test::WaitUntil([&] { return cache.JobsStarted() == 3; })) << "both neighbours and one more ahead";
}

// The rules of the cache's jobs with every raster made on the workers and the decoder held at a
// gate: a paint while the picture is decoded shows "Loading..." and the picture when its raster
// arrives; a step to a picture whose decode is under way joins it; each picture is decoded once.
TEST_F(PicturePainterTest, EachPictureDecodedOnceAndLoadingShownMeanwhile) {
    settings.LoadPicsToMem = 1;
    settings.ShowLoadingText = 1;
    settings.OutTextPlacement = placement::Centre;
    settings.TextColor = 0xFFFFFF;
    const QColor colors[] = {Qt::red, Qt::green, Qt::yellow, Qt::cyan, Qt::darkGreen};
    for (int i = 0; i < 5; ++i) AddPicture(QStringLiteral("p%1.png").arg(i), 400, 200, colors[i]);
    CPictureCache& cache = painter.Cache();
    GateDecodes(cache);
    const auto loadingShown = [&] {
        int white = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) white += At(x, y) == QColor(Qt::white);
        return white > 0 && At(100, 30) == Background;
    };

    show.SetCurrent(0);
    Paint();
    EXPECT_TRUE(loadingShown());
    EXPECT_EQ(cache.JobsStarted(), 4) << "the picture shown, two ahead and one behind";
    ASSERT_TRUE(test::WaitUntil([&] { return entered == 4; }));
    show.SetPrevious(0);
    show.SetCurrent(1);
    const int invalidations = host.invalidations;
    Paint();
    EXPECT_TRUE(loadingShown()) << "the step waits for the read and decode under way";
    EXPECT_FALSE(show.Pictures().At(1).inMemory) << "not read a second time here";
    EXPECT_EQ(cache.JobsStarted(), 5) << "only the new neighbour is added";

    gate.release(100);
    ASSERT_TRUE(test::WaitUntil([&] { return !cache.IsBusy(); }));
    EXPECT_GT(host.invalidations, invalidations) << "the arrival asks for a repaint";
    Paint();
    EXPECT_EQ(At(100, 50), colors[1]);
    EXPECT_EQ(cache.DecodesRun(), 4) << "positions 0..3, each once";
    EXPECT_EQ(cache.JobsStarted(), 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(show.Pictures().At(i).image.DecodeCount(), 1) << i;
    EXPECT_FALSE(show.Pictures().At(4).inMemory) << "no longer near: its job is stopped before its decode";
    EXPECT_EQ(show.Pictures().At(4).image.Failure(), PictureFailure::None);
}

// Without the "Loading..." text a paint while the raster is on its way draws nothing, so the
// window keeps the picture it showed; the raster's arrival brings the full repaint.
TEST_F(PicturePainterTest, WithoutLoadingTextTheOldPictureStaysMeanwhile) {
    settings.LoadPicsToMem = 0;
    settings.ShowLoadingText = 0;
    AddPicture("before.png", 40, 20, Qt::red);
    AddPicture("p.png", 400, 200, Qt::green);
    show.SetCurrent(0);
    Paint();
    GateDecodes(painter.Cache());
    show.SetCurrent(1);
    Paint();
    int touched = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) touched += At(x, y) != Stale;
    EXPECT_EQ(touched, 0);
    const int invalidations = host.invalidations;
    gate.release(10);
    ASSERT_TRUE(test::WaitUntil([&] { return host.invalidations > invalidations; }));
    Paint();
    EXPECT_EQ(At(100, 50), QColor(Qt::green));
    EXPECT_EQ(painter.Cache().DecodesRun(), 1);
}

// With one worker busy, the jobs queued for pictures no longer near are cancelled by a jump
// elsewhere and never decoded.
TEST_F(PicturePainterTest, JobsForPicturesNoLongerNearAreCancelled) {
    settings.LoadPicsToMem = 1;
    for (int i = 0; i < 10; ++i) AddPicture(QStringLiteral("p%1.png").arg(i), 400, 200);
    CPictureCache& cache = painter.Cache();
    cache.SetWorkers(1);
    GateDecodes(cache);
    show.SetCurrent(0);
    Paint();  // 0 decodes on the one worker; 1, 9 and 2 are queued
    ASSERT_EQ(cache.JobsStarted(), 4);
    ASSERT_TRUE(test::WaitUntil([&] { return entered == 1; }));
    show.SetPrevious(4);
    show.SetCurrent(5);
    Paint();  // 5 first, then 6, 4 and 7; 1, 9 and 2 are cancelled
    EXPECT_EQ(cache.JobsStarted(), 8);
    gate.release(100);
    ASSERT_TRUE(test::WaitUntil([&] { return !cache.IsBusy(); }));
    EXPECT_EQ(cache.DecodesRun(), 5) << "0, 5, 6, 4 and 7";
    for (const int i : {4, 5, 6, 7}) EXPECT_EQ(show.Pictures().At(i).image.DecodeCount(), 1) << i;
    for (const int i : {1, 2, 9}) EXPECT_FALSE(show.Pictures().At(i).inMemory) << i;
}

// In a burst of steps no paint waits, the pictures stepped over are not decoded (their jobs not yet
// started are cancelled), nothing new is started for the pictures around until the keys pause,
// and the last picture's raster is the first made once the worker is free.
TEST_F(PicturePainterTest, ABurstDecodesTheLastPictureFirstAndSkipsTheRest) {
    settings.LoadPicsToMem = 1;
    settle = false;
    for (int i = 0; i < 10; ++i) AddPicture(QStringLiteral("p%1.png").arg(i), 400, 200, i == 5 ? Qt::green : Qt::red);
    CPictureCache& cache = painter.Cache();
    cache.SetWorkers(1);
    cache.inlinePixels = 0;
    cache.graceMs = 60'000;  // were a paint to wait, the test would hang here
    std::mutex orderMutex;
    std::vector<int> order;
    cache.decodeHook = [&](int index) {
        {
            std::lock_guard lock(orderMutex);
            order.push_back(index);
        }
        gate.tryAcquire(1, 10000);
    };
    show.SetCurrent(0);
    cache.graceMs = 0;
    Paint();  // 0 decodes on the one worker; its neighbours are queued
    ASSERT_TRUE(test::WaitUntil([&] { return !order.empty(); }));
    cache.graceMs = 60'000;
    cache.burstMs = 60'000;  // every step below comes in the burst
    for (int position = 1; position <= 5; ++position) {
        show.SetPrevious(position - 1);
        show.SetCurrent(position);
        Paint();
    }
    gate.release(1);  // 0 ends; the worker is free for the next job
    ASSERT_TRUE(test::WaitUntil([&] {
        std::lock_guard lock(orderMutex);
        return order.size() == 2;
    }));
    gate.release(1);
    ASSERT_TRUE(test::WaitUntil([&] { return !cache.IsBusy(); }));
    {
        std::lock_guard lock(orderMutex);
        EXPECT_EQ(order, (std::vector<int>{0, 5})) << "the last picture straight after the one decoding";
    }
    EXPECT_EQ(cache.DecodesRun(), 2) << "0 and the last one";
    for (const int i : {1, 2, 3, 4}) EXPECT_EQ(show.Pictures().At(i).image.DecodeCount(), 0) << i;
    Paint();
    EXPECT_EQ(At(100, 50), QColor(Qt::green));

    // The keys pause: the pictures around the last one are prepared, and those stepped over freed.
    cache.burstMs = 0;
    gate.release(100);
    settle = true;
    Paint();
    EXPECT_EQ(cache.DecodesRun(), 5) << "and then 6, 4 and 7";
    for (const int i : {4, 5, 6, 7}) EXPECT_TRUE(show.Pictures().At(i).image.HasRasterFor({200, 100})) << i;
    for (const int i : {0, 1, 2, 3}) EXPECT_FALSE(show.Pictures().At(i).inMemory) << i;
}

// A decode under way for a picture stepped over in a burst is asked to stop, in memory mode 0 as in
// the modes that hold pictures: the worker it held goes on to the next job at once (a picture
// stepped over meanwhile, stopped in its turn, or the last one), so only the last picture's decode
// runs out; nothing of the stopped ones is kept or counted against their pictures, and mode 0
// holds no picture of the list meanwhile. When the keys pause, the neighbours wait for the last
// picture's arrival. Each decode waits at a gate that its stop opens too.
TEST_F(PicturePainterTest, ABurstStopsTheDecodeUnderWayAndDecodesTheLastPictureNext) {
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        show.Pictures().Clear();
        settings.LoadPicsToMem = mode;
        settings.ShowLoadingText = 0;
        for (int i = 0; i < 10; ++i) {
            CPictureItem& item = AddPicture(QStringLiteral("p%1.png").arg(i), 400, 200, i == 5 ? Qt::green : Qt::red);
            if (mode == 2) {
                ASSERT_TRUE(item.LoadImage());  // as the loader reads them
            }
        }
        CPictureView view{settings, show, startImage, host, services.prompts};
        CPictureCache& cache = view.Cache();
        cache.SetWorkers(1);
        cache.inlinePixels = 0;
        cache.graceMs = 0;
        cache.burstMs = 0;
        std::mutex mutex;
        std::condition_variable_any opened;
        int permits = 0;
        std::vector<int> order, stopped;
        std::stop_token waiting;  // the last decode to wait at the gate
        cache.stoppableDecodeHook = [&](int index, std::stop_token stop) {
            std::unique_lock lock(mutex);
            order.push_back(index);
            waiting = stop;
            opened.wait_for(lock, stop, std::chrono::seconds(10), [&] { return permits > 0; });
            if (stop.stop_requested())
                stopped.push_back(index);
            else
                --permits;
        };
        const auto open = [&](int count) {
            std::lock_guard lock(mutex);
            permits += count;
            opened.notify_all();
        };
        const auto paint = [&] {
            canvas.fill(Stale);
            {
                QPainter p(&canvas);
                view.OnPaint(p, Frame());
            }
            QCoreApplication::sendPostedEvents();
        };
        // Mode 0 names its jobs -1; the others by the list index.
        const auto id = [&](int index) { return mode == 0 ? -1 : index; };

        show.SetCurrent(0);
        paint();  // 0's decode is under way, held at the gate
        ASSERT_TRUE(test::WaitUntil([&] {
            std::lock_guard lock(mutex);
            return !order.empty();
        }));
        cache.graceMs = 60'000;  // were a paint of the burst to wait, the test would hang here
        cache.burstMs = 60'000;
        for (int position = 1; position <= 5; ++position) {
            show.SetPrevious(position - 1);
            show.SetCurrent(position);
            paint();
            if (mode == 0) {
                EXPECT_EQ(InMemoryCount(), 0);
            }
        }
        // Every decode begun before the last picture's was stopped; the last one waits, its stop never
        // asked for (the burst asked for all the others').
        ASSERT_TRUE(test::WaitUntil([&] {
            std::lock_guard lock(mutex);
            return order.size() >= 2 && stopped.size() + 1 == order.size() && !waiting.stop_requested();
        }));
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(order.back(), id(5));
        }
        // The keys pause while the last picture decodes: no neighbour starts beside it.
        const int started = cache.JobsStarted();
        cache.burstMs = 0;
        paint();
        EXPECT_EQ(cache.JobsStarted(), started);
        open(1);
        ASSERT_TRUE(test::WaitUntil([&] { return !cache.IsBusy(); }));
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(stopped.front(), id(0)) << "the decode under way when the burst began";
            EXPECT_EQ(stopped.size() + 1, order.size());
        }
        EXPECT_EQ(cache.DecodesRun() - cache.DecodesStopped(), 1) << "the last picture's decode alone ran out";
        paint();
        EXPECT_EQ(At(100, 50), QColor(Qt::green));
        // Its arrival's paint prepares the neighbours (mode 1: 6, 4 and 7).
        EXPECT_EQ(cache.JobsStarted(), started + (mode == 0 ? 0 : 3));
        if (mode == 0) {
            EXPECT_EQ(InMemoryCount(), 0);
        }
        // The picture whose decode was stopped is no broken picture: a step back to it shows it.
        cache.graceMs = 60'000;
        open(100);
        for (int position = 4; position >= 0; --position) {
            show.SetPrevious(position + 1);
            show.SetCurrent(position);
            paint();
            if (mode != 0) {
                ASSERT_TRUE(test::WaitUntil([&] { return !cache.IsBusy(); }));
                paint();
            }
        }
        EXPECT_EQ(At(100, 50), QColor(Qt::red));
        EXPECT_EQ(show.Pictures().At(0).image.Failure(), PictureFailure::None);
        open(100);
    }
}

// A change in how files are decoded (ForgetDecoded) and the end of the cache stop a decode under way
// instead of waiting for it; the picture keeps no failure.
TEST_F(PicturePainterTest, ForgettingTheDecodedAndTheEndStopTheDecodeUnderWay) {
    settings.LoadPicsToMem = 1;
    for (int i = 0; i < 3; ++i) AddPicture(QStringLiteral("p%1.png").arg(i), 400, 200);
    for (const bool forget : {true, false}) {
        SCOPED_TRACE(forget ? "ForgetDecoded" : "the end");
        std::mutex mutex;
        std::vector<int> entered, stopped;
        {
            CPictureView view{settings, show, startImage, host, services.prompts};
            CPictureCache& cache = view.Cache();
            cache.SetWorkers(1);
            cache.inlinePixels = 0;
            cache.graceMs = 0;
            cache.stoppableDecodeHook = [&](int index, std::stop_token stop) {
                std::condition_variable_any never;
                std::unique_lock lock(mutex);
                entered.push_back(index);
                never.wait_for(lock, stop, std::chrono::seconds(10), [] { return false; });
                if (stop.stop_requested()) stopped.push_back(index);
            };
            show.SetCurrent(0);
            canvas.fill(Stale);
            {
                QPainter p(&canvas);
                view.OnPaint(p, Frame());
            }
            ASSERT_TRUE(test::WaitUntil([&] {
                std::lock_guard lock(mutex);
                return !entered.empty();
            }));
            if (forget) {
                cache.ForgetDecoded();
                ASSERT_TRUE(test::WaitUntil([&] {
                    std::lock_guard lock(mutex);
                    return !stopped.empty();
                }));
            }
        }
        // Every decode begun was stopped (after ForgetDecoded a paint's preparation may begin
        // another, which the end stops).
        std::lock_guard lock(mutex);
        ASSERT_FALSE(stopped.empty());
        EXPECT_EQ(stopped.front(), 0);
        EXPECT_EQ(stopped, entered);
        EXPECT_EQ(show.Pictures().At(0).image.Failure(), PictureFailure::None);
    }
}

// The start-up's early picture, read and decoded on its own thread at the size the first paint
// (of the start picture) gives, is taken over by the paint of that file and not decoded again (in
// mode 2 also when the loader has read the file); when the first picture painted is another file,
// it is let go and that one is decoded as ever.
TEST_F(PicturePainterTest, TheEarlyPictureIsUsedOnceOrLetGo) {
    const struct {
        int mode;
        bool same;
    } cases[] = {{0, true}, {1, true}, {2, true}, {0, false}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.same ? ", the same file" : ", another file"));
        show.Pictures().Clear();
        settings.LoadPicsToMem = c.mode;
        CPictureItem& first = AddPicture("first.png", 400, 200, Qt::green);
        if (c.mode == 2) {
            ASSERT_TRUE(first.LoadImage());  // as the loader reads them
        }
        CEarlyPicture early({c.same ? show.Pictures().At(0).path : WriteFile("other.png", 400, 200, Qt::red)});
        CPictureView view{settings, show, startImage, host, services.prompts};
        CPictureCache& cache = view.Cache();
        cache.AdoptEarly(&early);
        cache.inlinePixels = 0;  // whatever is decoded again is decoded on a worker, and counted
        const auto paint = [&] {
            canvas.fill(Stale);
            QPainter p(&canvas);
            view.OnPaint(p, Frame());
        };
        show.SetCurrent(-1);
        paint();  // the start picture: the picture area is known
        show.SetCurrent(0);
        paint();
        EXPECT_EQ(At(100, 50), QColor(Qt::green));
        EXPECT_EQ(cache.DecodesRun(), c.same ? 0 : 1);
        if (c.mode == 0) {
            EXPECT_EQ(view.DecodeCount(), 1);
        } else {
            EXPECT_EQ(show.Pictures().At(0).image.DecodeCount(), 1);
        }
        EXPECT_EQ(early.Take(), nullptr) << "taken over or let go";
        ASSERT_TRUE(test::WaitUntil([&] { return !cache.IsBusy(); }));
    }
}

// The first picture of a start-up, as far as the command line tells it.
TEST(EarlyPictureTest, FirstPictureOfTheCommandLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::WritePicture(dir.filePath("b.png"), 4, 4));
    ASSERT_TRUE(test::WritePicture(dir.filePath("C.png"), 4, 4));
    ASSERT_TRUE(test::WriteBytes(dir.filePath("a.txt"), "words"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("empty"));
    const struct {
        QStringList arguments;
        QString first;
    } cases[] = {
        {{dir.path()}, dir.filePath("b.png")},  // by name, case folded; only pictures
        {{dir.path() + "/"}, dir.filePath("b.png")},
        {{dir.filePath("C.png"), dir.filePath("b.png")}, dir.filePath("C.png")},
        {{dir.filePath("a.txt")}, {}},
        {{dir.filePath("empty")}, {}},
        {{dir.filePath("missing.png")}, {}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CEarlyPicture::FirstPictureOf(c.arguments), c.first) << c.arguments.join(' ').toStdString();
}

// At a device pixel ratio of 2 pictures are laid out in logical pixels and drawn in device ones: a
// picture that fits shows one picture pixel per device pixel, and a fitted one is decoded at the
// device size of the area it fills.
TEST_F(PicturePainterTest, DevicePixelsAtRatioTwo) {
    QImage device(2 * Width, 2 * Height, QImage::Format_RGB32);
    device.setDevicePixelRatio(2);
    PaintFrame frame = Frame();
    frame.devicePixelRatio = 2;
    const auto paintOn = [&] {
        device.fill(Stale);
        QPainter p(&device);
        painter.OnPaint(p, frame);
    };
    // 120 x 60 lines of one pixel: logical 60 x 30 at (70, 35), device (140, 70)-(260, 130).
    const QString lines = WritePattern("lines.png", 120, 60);
    const QImage original(lines);
    Add("lines.png", lines);
    show.SetCurrent(0);
    paintOn();
    int differing = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) differing += device.pixel(140 + x, 70 + y) != original.pixel(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(device.pixelColor(139, 100), Background);
    EXPECT_EQ(device.pixelColor(260, 100), Background);

    // 800 x 400 fitted to the 200 x 100 window: a raster of 400 x 200 device pixels.
    settings.LoadPicsToMem = 2;
    CPictureItem& big = Add("big.png", WritePattern("big.png", 800, 400));
    show.SetCurrent(1);
    paintOn();
    EXPECT_TRUE(big.image.HasRasterFor({400, 200}));
    EXPECT_NE(device.pixelColor(200, 100), Stale);
}

// A step from a wide to a narrow picture in memory mode 1: the region StepRegion gives, painted
// over what the window showed, leaves the window as a full paint of the new picture would, and the
// background away from both pictures and captions is not repainted. Whatever may change more than
// the pictures gives no region, and so a full repaint.
TEST_F(PicturePainterTest, StepRegionRepaintsOnlyWhatAStepChanges) {
    PaintFrame frame;
    struct Case {
        const char* name;
        std::function<void()> beforeStep;  // after the first picture is on screen
        bool partial;
    };
    const Case cases[] = {
        {"wide to narrow, captions top and bottom", [] {}, true},
        {"the next one zoomed", [&] { show.Pictures().At(1).zoom = 1; }, true},
        {"the next one the same size, no captions", [] {}, true},
        {"stretched", [] {}, true},
        {"background colour changed", [&] { settings.BkColor = 0x00FF00; }, false},
        {"caption font changed", [&] { settings.LfPicText.lfHeight = -30; }, false},
        {"stretching switched", [&] { settings.StretchPics = 1; }, false},
        {"Loading... moved", [&] { settings.OutTextPlacement = placement::TopLeft; }, false},
        {"window resized", [&] { frame.client.right = Width - 10; }, false},
        {"a drag under way", [&] { frame.dragging = true; }, false},
        {"next one not held",
         [&] {
             show.Pictures().At(1).image.Free();
             show.Pictures().At(1).inMemory = 0;
         },
         false},
        {"memory mode 2 (after it was painted in mode 1)", [&] { settings.LoadPicsToMem = 2; }, false},
        {"random order", [&] { settings.SortType = 5; }, false},
        {"the old one see-through", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        show.Pictures().Clear();
        settings = CVantrelSettings();
        settings.BkColor = ToColorRef(Background);
        settings.TextColor = 0xFFFFFF;
        settings.LfPicText.lfHeight = -14;
        settings.StretchPics = name == "stretched" ? 1 : 0;
        settings.LoadPicsToMem = 1;
        settings.ShowLoadingText = 1;
        settings.OutTextPlacement = placement::Centre;
        frame = Frame();
        frame.erase = true;  // as every update of the window asks
        const bool sameSize = name == "the next one the same size, no captions";
        CPictureItem& first = Add("wide.png", WritePattern("wide.png", 160, 40, name == "the old one see-through"));
        CPictureItem& next = Add("narrow.png", WritePattern("narrow.png", sameSize ? 160 : 30, sameSize ? 40 : 70));
        if (!sameSize) {
            first.caption = QStringLiteral("Bottom");
            first.placement = placement::BottomCentre;
            next.caption = QStringLiteral("Top");
            next.placement = placement::TopLeft;
        }
        show.SetPrevious(-1);
        show.SetCurrent(0);
        Paint(frame);  // the preload holds the next picture now
        ASSERT_TRUE(next.inMemory);

        c.beforeStep();
        show.SetPrevious(0);
        show.SetCurrent(1);
        const std::optional<QRegion> region = painter.StepRegion(frame, &canvas);
        ASSERT_EQ(region.has_value(), c.partial);
        if (region) painter.ExpectStep();
        if (!c.partial) continue;
        const QRect client(0, 0, Width, Height);
        EXPECT_NE(*region, QRegion(client));
        if (sameSize) {
            EXPECT_EQ(*region, QRegion(20, 30, 160, 40)) << "the picture's rectangle alone";
        }
        PaintFrame partial = frame;
        partial.region = *region;
        const int invalidationsBefore = host.invalidations;
        {
            QPainter p(&canvas);
            painter.OnPaint(p, partial);
        }
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(host.invalidations, invalidationsBefore);
        const QImage stepped = canvas;
        const QImage full = Paint(frame);
        int differing = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) differing += stepped.pixel(x, y) != full.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// The paint after a step's region checks it: a new picture that lets the background through, or
// one laid out elsewhere than the region expected, is followed by a full repaint.
TEST_F(PicturePainterTest, StepPaintAsksForAllWhenItsRegionFallsShort) {
    settings.LoadPicsToMem = 1;
    PaintFrame frame = Frame();
    frame.erase = true;
    const struct {
        const char* name;
        bool seeThrough;
        int zoomAfter;  // zoom steps the next picture is given after the region was taken
        bool asksAll;
    } cases[] = {{"opaque, as expected", false, 0, false},
                 {"see-through", true, 0, true},
                 {"larger than expected", false, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show.Pictures().Clear();
        Add("a.png", WritePattern("a.png", 60, 40));
        // 100 x 96 at natural size: each zoom step adds 5 pixels on every side.
        CPictureItem& next = Add("b.png", WritePattern("b.png", 100, 96, c.seeThrough));
        show.SetPrevious(-1);
        show.SetCurrent(0);
        Paint(frame);
        show.SetPrevious(0);
        show.SetCurrent(1);
        const std::optional<QRegion> region = painter.StepRegion(frame, &canvas);
        ASSERT_TRUE(region);
        painter.ExpectStep();
        next.zoom = c.zoomAfter;
        PaintFrame partial = frame;
        partial.region = *region;
        const int before = host.invalidations;
        {
            QPainter p(&canvas);
            painter.OnPaint(p, partial);
        }
        EXPECT_EQ(host.invalidations - before, c.asksAll ? 1 : 0);
    }
}

TEST(PreloadIndexTest, NeighboursInTheDirectionOfTravel) {
    struct Case {
        int current, previous, count, next, before, preload;
    };
    const Case cases[] = {
        {2, 1, 5, 3, 1, 3},     // forward
        {2, 3, 5, 3, 1, 1},     // backward
        {0, 4, 5, 1, 4, 1},     // last to first: forward
        {4, 0, 5, 0, 3, 3},     // first to last: backward
        {0, -1, 5, 1, 4, 1},    // the first paint
        {0, 0, 1, 0, 0, 0},     // a single picture
        {1, 0, 2, 0, 0, 0},     // two pictures: both neighbours are the other
        {0, -1, 0, -1, -1, -1}  // no pictures
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextIndex(c.current, c.count), c.next) << c.current << " of " << c.count;
        EXPECT_EQ(PreviousIndex(c.current, c.count), c.before) << c.current << " of " << c.count;
        EXPECT_EQ(PreloadIndex(c.current, c.previous, c.count), c.preload)
            << c.previous << " -> " << c.current << " of " << c.count;
    }
}

TEST_F(PicturePainterTest, PaintErrorShownOnceAfterThePaint) {
    AddPicture("a.png", 10, 10);
    show.SetCurrent(0);
    host.failStatus = true;
    Paint();
    Paint();
    EXPECT_FALSE(painter.painting);
    EXPECT_TRUE(services.prompts.messages.empty());  // never from inside the paint
    ASSERT_TRUE(test::WaitUntil([&] { return !services.prompts.messages.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(services.prompts.messages.size(), 1u);
    const QString& text = services.prompts.messages[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "Unexpected error in VTL picturepanting function! \nPlease contact the developer and inform about "
        "this error as detailed as possible!!! \n")));
    EXPECT_TRUE(text.contains(QStringLiteral(VANTREL_CONTACT)));

    // Mended, the next paint works and a new failure is reported again.
    host.failStatus = false;
    Paint();
    EXPECT_EQ(At(100, 50), QColor(Qt::red));
    host.failStatus = true;
    Paint();
    ASSERT_TRUE(test::WaitUntil([&] { return services.prompts.messages.size() == 2; }));
}

}  // namespace
}  // namespace vantrel
