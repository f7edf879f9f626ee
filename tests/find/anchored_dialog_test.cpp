/*
 * Checks a dialog that moves and stretches its controls with its size, keeps itself no smaller
 * than it opened and can store its window placement. A small test dialog anchors three of its four
 * controls in OnInitDialog() and, if given a store, turns on placement memory. The layout
 * arithmetic is tested on plain rectangles and then on the live dialog. In the placement tests a
 * dialog is destroyed at the end of an inner scope, by which time its text is in the in-memory
 * store, and a dialog opened on that store reads it back.
 */
#include "find/anchored_dialog.h"

#include "support/fixtures.h"
#include "support/memory_profile_store.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSizeGrip>

#include <gtest/gtest.h>

#include <ostream>

// Readable rectangles in failure messages.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << '(' << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height() << ')';
}

namespace vantrel {
namespace {

// The tests read and write the store under these names themselves, so they have to match the ones
// the dialog uses.
const QString Section = QStringLiteral("Config");
const QString FindPlacement = QStringLiteral("FindPlacement");
constexpr QSize OpeningSize(300, 200);

// A small find-like dialog: an edit that widens, a list that grows, a button in the bottom-right
// corner and a label that is not anchored.
class TestDialog : public CAnchoredDialog {
public:
    // The controls already exist here, since the member initialisers below run before the
    // constructor body. The rectangles belong to a client area of 300 x 200.
    explicit TestDialog(ProfileStore* store = nullptr) : store(store) {
        edit->setGeometry(10, 10, 200, 20);
        list->setGeometry(10, 40, 200, 150);
        button->setGeometry(220, 170, 70, 20);
        label->setGeometry(220, 10, 60, 20);
        resize(OpeningSize);
    }

    QLineEdit* edit = new QLineEdit(this);
    QListWidget* list = new QListWidget(this);
    QPushButton* button = new QPushButton(QStringLiteral("&Load"), this);
    QLabel* label = new QLabel(QStringLiteral("Look in:"), this);

protected:
    // Anchoring is done here and not in the constructor, because AnchorControl() refuses a control
    // until the dialog is initialised. The label gets no anchor and so stays put.
    void OnInitDialog() override {
        CAnchoredDialog::OnInitDialog();
        AnchorControl(edit, AnchorTopLeft, AnchorTopRight);
        AnchorControl(list, AnchorTopLeft, AnchorBottomRight);
        AnchorControl(button, AnchorBottomRight);
        if (store) EnablePlacementMemory(*store);
    }

private:
    // Not owned; the store has to outlive the dialog, which writes to it when it goes away. Null
    // leaves placement memory off.
    ProfileStore* store;
};

// Shows the dialog and waits until the window system has it at its opening size.
void Open(TestDialog& dialog) {
    dialog.show();
    // A failed ASSERT leaves only this function, and the calling test goes on.
    ASSERT_TRUE(test::WaitUntil([&] { return dialog.isVisible() && dialog.IsInitialised(); }));
}

void ResizeTo(QWidget& dialog, QSize size) {
    dialog.resize(size);
    test::WaitUntil([&] { return dialog.size() == size; }, 1000);
}

QString StoredPlacement(const MemoryProfileStore& store) {
    const MemoryProfileStore::Value* value = store.Find(Section, FindPlacement);
    return value ? value->data.toString() : QString();
}

// The layout entry is made from client and control, then arranged for newClient. With AnchorNone
// as second the control keeps its size and just moves with the first anchor.
struct ArrangeCase {
    const char* name;
    QSize client;
    QRect control;
    AnchorPoint first;
    AnchorPoint second;
    QSize newClient;
    QRect expected;
};

// An anchor is a point in percent of the client area, cut down to whole pixels: half of 33 is 16
// and half of 34 is 17, so the left edge moves from 5 to 6, while half of both 300 and 301 gives
// 150 and nothing moves. Two different anchors stretch the control: from 33 to 34 the bottom moves
// by 1 and the height grows from 10 to 11. In the last row the right edge falls from 290 to 5,
// left of the start at 10, so the width becomes 0.
TEST(AnchoredDialogLayout, ArrangedRectFollowsAnchors) {
    // clang-format off
    const ArrangeCase cases[] = {
        // name                                               client      control             first              second              new client  expected
        {"top-left/top-right widens by the width change",    {300, 200}, {10, 10, 200, 20},  AnchorTopLeft,     AnchorTopRight,     {350, 260}, {10, 10, 250, 20}},
        {"top-left/bottom-right grows both ways",            {300, 200}, {10, 40, 200, 150}, AnchorTopLeft,     AnchorBottomRight,  {350, 260}, {10, 40, 250, 210}},
        {"bottom-right alone keeps size and edge distances", {300, 200}, {220, 170, 70, 20}, AnchorBottomRight, AnchorNone,         {350, 260}, {270, 230, 70, 20}},
        {"top-left alone never moves",                       {300, 200}, {15, 25, 40, 30},   AnchorTopLeft,     AnchorNone,         {500, 400}, {15, 25, 40, 30}},
        {"centre: odd width plus one moves one pixel",       {301, 201}, {140, 90, 20, 20},  AnchorCentre,      AnchorCentre,       {302, 202}, {141, 91, 20, 20}},
        {"centre: even width plus one moves none",           {300, 200}, {140, 90, 20, 20},  AnchorCentre,      AnchorCentre,       {301, 201}, {140, 90, 20, 20}},
        {"half-way margins truncate",                        {33, 33},   {5, 5, 10, 10},     AnchorTopCentre,   AnchorBottomCentre, {34, 34},   {6, 5, 10, 11}},
        {"middle-left/middle-right stretches across",        {200, 101}, {10, 40, 180, 20},  AnchorMiddleLeft,  AnchorMiddleRight,  {400, 300}, {10, 140, 380, 20}},
        {"shrinking past the margins gives no negative size", {300, 200}, {10, 10, 280, 20}, AnchorTopLeft,     AnchorTopRight,     {15, 200},  {10, 10, 0, 20}},
    };
    // clang-format on
    for (const ArrangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LayoutEntry entry = MakeLayoutEntry(c.client, c.control, c.first, c.second);
        EXPECT_EQ(ArrangedRect(c.client, entry), c.control);
        EXPECT_EQ(ArrangedRect(c.newClient, entry), c.expected);
    }
}

TEST(AnchoredDialogLayout, ResizeMovesAndStretchesControls) {
    TestDialog dialog;
    Open(dialog);
    ASSERT_EQ(dialog.size(), OpeningSize);

    ResizeTo(dialog, {400, 320});
    ASSERT_EQ(dialog.size(), QSize(400, 320));
    // The dialog grew by 100 x 120: the edit takes the width, the list both, the button moves by
    // both and the label stays.
    EXPECT_EQ(dialog.edit->geometry(), QRect(10, 10, 300, 20));
    EXPECT_EQ(dialog.list->geometry(), QRect(10, 40, 300, 270));
    EXPECT_EQ(dialog.button->geometry(), QRect(320, 290, 70, 20));
    EXPECT_EQ(dialog.label->geometry(), QRect(220, 10, 60, 20));

    // The grip sits in the new corner, on top of the list, and answers the hit test there only.
    const QRect grip = dialog.GripRect();
    // QRect::bottomRight() is the last pixel inside, so 400 x 320 ends at (399, 319), and (400,
    // 320) below is outside.
    EXPECT_EQ(grip.bottomRight(), QPoint(399, 319));
    EXPECT_GT(grip.width(), 0);
    EXPECT_EQ(dialog.SizeGrip()->geometry(), grip);
    EXPECT_TRUE(dialog.SizeGrip()->isVisible());
    EXPECT_EQ(dialog.childAt(398, 318), dialog.SizeGrip());
    EXPECT_TRUE(dialog.HitsSizeGrip({399, 319}));
    EXPECT_TRUE(dialog.HitsSizeGrip(grip.topLeft()));
    EXPECT_FALSE(dialog.HitsSizeGrip(grip.topLeft() - QPoint(1, 0)));
    EXPECT_FALSE(dialog.HitsSizeGrip({400, 320}));

    // A control the dialog deletes itself is passed over; the others still follow.
    delete dialog.edit;
    ResizeTo(dialog, {360, 260});
    // These rectangles equal the opening layout made 60 wider and 60 higher; the size in between
    // leaves no trace.
    EXPECT_EQ(dialog.list->geometry(), QRect(10, 40, 260, 210));
    EXPECT_EQ(dialog.button->geometry(), QRect(280, 230, 70, 20));
}

TEST(AnchoredDialogLayout, AnchorControlRefusesWhatItCannotArrange) {
    TestDialog dialog;
    // Declared after the dialog, so it is destroyed first and takes itself off its parent before
    // the dialog deletes its children.
    QLineEdit early(&dialog);
    EXPECT_FALSE(dialog.AnchorControl(&early, AnchorTopLeft)) << "before the dialog is initialised";
    Open(dialog);
    ASSERT_EQ(dialog.Entries().size(), 3u);

    QWidget stranger;
    QWidget inner(dialog.list);
    EXPECT_FALSE(dialog.AnchorControl(nullptr, AnchorTopLeft));
    EXPECT_FALSE(dialog.AnchorControl(&stranger, AnchorTopLeft));
    EXPECT_FALSE(dialog.AnchorControl(&inner, AnchorTopLeft)) << "a grandchild";
    // A first anchor is required, and percentages outside 0 to 100 are refused for either anchor,
    // here 101 and -1.
    EXPECT_FALSE(dialog.AnchorControl(&early, AnchorNone));
    EXPECT_FALSE(dialog.AnchorControl(&early, {101, 0}));
    EXPECT_FALSE(dialog.AnchorControl(&early, AnchorTopLeft, {50, -1}));
    EXPECT_EQ(dialog.Entries().size(), 3u);

    EXPECT_TRUE(dialog.AnchorControl(&early, AnchorBottomLeft));
    EXPECT_EQ(dialog.Entries().size(), 4u);
}

TEST(AnchoredDialogLayout, NeverSmallerThanItOpened) {
    TestDialog dialog;
    Open(dialog);
    EXPECT_EQ(dialog.MinTrackSize(), OpeningSize);
    EXPECT_EQ(dialog.minimumSize(), OpeningSize);
    EXPECT_EQ(dialog.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    // resize() is called directly: Qt holds the size to the minimum, so a wait for 200 x 120 would
    // never be met.
    dialog.resize(200, 120);
    EXPECT_EQ(dialog.size(), OpeningSize);
    ResizeTo(dialog, {500, 400});
    EXPECT_EQ(dialog.size(), QSize(500, 400));
    ResizeTo(dialog, OpeningSize);
    EXPECT_EQ(dialog.size(), OpeningSize);
    // Back at the opening size the button is exactly where it began; the round trip adds no
    // rounding.
    EXPECT_EQ(dialog.button->geometry(), QRect(220, 170, 70, 20));
}

TEST(AnchoredDialogLayout, MaximisedDialogShowsNoGrip) {
    TestDialog dialog;
    Open(dialog);
    dialog.showMaximized();
    ASSERT_TRUE(dialog.isMaximized());
    EXPECT_FALSE(dialog.SizeGrip()->isVisible());
    EXPECT_FALSE(dialog.HitsSizeGrip(dialog.GripRect().center()));

    dialog.showNormal();
    ASSERT_FALSE(dialog.isMaximized());
    EXPECT_TRUE(dialog.SizeGrip()->isVisible());
    EXPECT_TRUE(dialog.HitsSizeGrip(dialog.GripRect().center()));
}

TEST(AnchoredDialogPlacement, FormatAndParseAgree) {
    // The text holds left, top, right, bottom, show command and flags in this order. Right and
    // bottom are edges, not a size.
    const WindowPlacement placement{-40, 50, 700, 650, WindowPlacement::ShowMaximized, 2};
    EXPECT_EQ(FormatPlacement(placement), QStringLiteral("-40,50,700,650,3,2"));
    EXPECT_EQ(ParsePlacement(FormatPlacement(placement)), placement);
}

TEST(AnchoredDialogPlacement, ClosingWritesPlacementAndNextOpeningRestoresIt) {
    MemoryProfileStore store;
    const QRect moved(120, 80, 350, 250);
    {
        TestDialog dialog(&store);
        Open(dialog);
        dialog.setGeometry(moved);
        ASSERT_TRUE(test::WaitUntil([&] { return dialog.geometry() == moved; }));
    }
    // Left 120 plus width 350 is 470, and top 80 plus height 250 is 330; 1 is the normal state.
    EXPECT_EQ(StoredPlacement(store), QStringLiteral("120,80,470,330,1,0"));

    TestDialog reopened(&store);
    Open(reopened);
    EXPECT_EQ(reopened.geometry(), moved);
    EXPECT_EQ(reopened.list->geometry(), QRect(10, 40, 250, 200)) << "controls follow the restored size";
    // The minimum stays at the opening size of 300 x 200; the restored 350 x 250 does not raise
    // it.
    EXPECT_EQ(reopened.MinTrackSize(), OpeningSize);
}

TEST(AnchoredDialogPlacement, UntouchedDialogStillWritesItsPlacement) {
    MemoryProfileStore store;
    QRect opened;
    {
        TestDialog dialog(&store);
        Open(dialog);
        opened = dialog.geometry();
    }
    const std::optional<WindowPlacement> stored = ParsePlacement(StoredPlacement(store));
    ASSERT_TRUE(stored.has_value()) << StoredPlacement(store).toStdString();
    EXPECT_EQ(stored->NormalRect(), opened);
    EXPECT_EQ(stored->showCommand, WindowPlacement::ShowNormal);
}

TEST(AnchoredDialogPlacement, StoredTextRestoresRectangleAndState) {
    struct Case {
        const char* text;
        bool maximised;
    };
    const Case cases[] = {
        {"100,50,700,650,1,0", false}, {"100,50,700,650,3,0", true},
        {"100,50,700,650,2,2", true},   // minimised, restoring to maximised
        {"100,50,700,650,2,0", false},  // never reopens minimised
        {"100,50,700,650,0,0", false},  // nor hidden, where the user could not find it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MemoryProfileStore store;
        store.WriteProfileString(Section, FindPlacement, QString::fromLatin1(c.text));
        TestDialog dialog(&store);
        Open(dialog);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.isMinimized());
        EXPECT_EQ(dialog.isMaximized(), c.maximised);
        // The normal rectangle is 700 - 100 wide and 650 - 50 high whatever the state, so a
        // maximised dialog has it to return to.
        EXPECT_EQ(dialog.normalGeometry(), QRect(100, 50, 600, 600));
        EXPECT_EQ(dialog.SizeGrip()->isVisible(), !c.maximised);
    }
}

TEST(AnchoredDialogPlacement, MaximisedDialogRemembersItsNormalRectangle) {
    MemoryProfileStore store;
    store.WriteProfileString(Section, FindPlacement, QStringLiteral("100,50,700,650,3,0"));
    {
        TestDialog dialog(&store);
        Open(dialog);
        ASSERT_TRUE(dialog.isMaximized());
    }
    // The stored rectangle is the one to return to, not the maximised area, so the text comes back
    // unchanged.
    EXPECT_EQ(StoredPlacement(store), QStringLiteral("100,50,700,650,3,0"));
}

TEST(AnchoredDialogPlacement, MalformedOrUnreachableTextIsIgnored) {
    QRect standard;
    {
        // Opened without a store, this dialog gives the size and place that an ignored text must
        // lead to.
        TestDialog dialog;
        Open(dialog);
        standard = dialog.geometry();
    }
    // Some texts are not six plain numbers, others are but describe no usable window. The row from
    // -2147483648 to 2147483647 has a width of 4294967295, more than a 32-bit int holds.
    const char* const texts[] = {
        "100,50,700,650,1",            // five numbers
        "x100,50,700,650,1,0",         // starts with something else
        "100,50,700,650,1,0,7",        // seven numbers
        "100;50;700;650;1;0",          // other separators
        "100,50,,650,1,0",             // an empty field
        "100,50,700,650,1,0x",         // trailing text
        "99999999999,50,700,650,1,0",  // out of range
        "700,650,100,50,1,0",          // reversed rectangle
        "100,50,100,650,1,0",          // no width
        "-2147483648,0,2147483647,600,1,0",
        "100000,100000,100600,100600,1,0",  // beyond every screen
        "-5000,-5000,-4400,-4400,1,0",
        "100,-400,700,-10,1,0",  // title bar above the screen
        "100,50,700,650,42,0",   // unknown show command
        "100,50,700,650,1,-1",   // unknown flags
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        MemoryProfileStore store;
        store.WriteProfileString(Section, FindPlacement, QString::fromLatin1(text));
        TestDialog dialog(&store);
        Open(dialog);
        EXPECT_EQ(dialog.geometry(), standard);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.isMaximized() || dialog.isMinimized());
    }
}

TEST(AnchoredDialogPlacement, DialogThatNeverOpenedLeavesStoreAlone) {
    MemoryProfileStore store;
    store.WriteProfileString(Section, FindPlacement, QStringLiteral("100,50,700,650,1,0"));
    // Taken after the write above, which is itself counted.
    const int writes = store.writeCount;
    {
        TestDialog dialog;
        // Memory is switched on by hand because the dialog is never shown; destroying it must not
        // replace the stored text with a placement that was never on screen.
        dialog.EnablePlacementMemory(store);
    }
    EXPECT_EQ(store.writeCount, writes);
    EXPECT_EQ(StoredPlacement(store), QStringLiteral("100,50,700,650,1,0"));
}

}  // namespace
}  // namespace vantrel
