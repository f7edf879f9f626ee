/*
 * Builds the picture search dialog, walks folders for files whose type box is ticked and whose
 * title matches a regular expression, and hands the checked hits on when the dialog is accepted.
 * The control rows and their anchors come from fixed tables joined with PictureTypes(), so a
 * picture type brings its own box and the space for it. ReadControls() and WriteControls() copy
 * between the widgets and the members, and the search itself works on the members. OnSearch()
 * pumps events through PollSearch(), so slots can run in the middle of a search: while `searching`
 * is set the button handlers return at once and reject() only sets cancelRequested.
 */
#include "find/file_find_dlg.h"
#include "platform/file_name_bytes.h"

#include "acquisition/folder_listing.h"
#include "display/picture_types.h"
#include "find/keep_non_topmost.h"
#include "find/regex_matcher.h"
#include "find/wrapping_check_box.h"
#include "platform/dialog_units.h"
#include "platform/platform.h"
#include "platform/wait_cursor.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vantrel {

namespace {

// Shared by the labels, so it identifies none of them; BuildControls() keeps labels out of
// `controls`, where rows with equal ids would replace each other.
constexpr int IDC_STATIC = -1;

// Decides which widget class BuildControls() creates. Later code casts the widgets back by id
// without a check, so changing a row's kind means checking the casts for its id.
enum class Kind { Label, Edit, Button, DefaultButton, CheckBox, WrappingCheckBox, GroupBox, CheckList };

// Dialog 188 in template order (which is also the tab order), in dialog units.
struct ControlTemplate {
    int id;
    Kind kind;
    const char* text;
    int x, y, width, height;
};

// The type boxes start at y 114 and follow every 9 units. The ninth is at 114 + 8 * 9 = 186 and
// ends at 196, inside the group box, which then spans 103 to 201.
constexpr int ExtensionBoxWidth = 50;  // dialog units
constexpr int ExtensionBoxX = 270;
constexpr int ExtensionBoxTop = 114;
constexpr int ExtensionBoxStep = 9;
// The type boxes past the first nine push the controls below them down.
constexpr int ExtraTypeRows = static_cast<int>(PictureTypeCount) - 9;
// Added to the y of the rows under the type boxes and to the heights that must grow with them.
// With 11 picture types it is (11 - 9) * 9 = 18: the group box becomes 116 high and the client
// area 344.
constexpr int Below = ExtraTypeRows * ExtensionBoxStep;

// Qt's default tab order is the order of creation, so moving a row here also moves its control in
// the tab order. A label must stand directly before the control its mnemonic is meant to reach.
constexpr ControlTemplate LeadingRows[] = {
    {IDC_STATIC, Kind::Label, "Look &in:", 7, 4, 26, 8},
    {CFileFindDlg::IDC_SEARCH_PATH, Kind::Edit, "", 7, 14, 308, 14},
    {CFileFindDlg::IDC_BROWSE, Kind::Button, "&...", 316, 14, 13, 14},
    {IDC_STATIC, Kind::Label, "Search for - Regular &Expression on filetitle without file extention:", 7, 32, 200, 8},
    {CFileFindDlg::IDC_PATTERN, Kind::Edit, "", 7, 42, 241, 14},
    {CFileFindDlg::IDC_SEARCH, Kind::DefaultButton, "&Search", 263, 41, 66, 17},
    {CFileFindDlg::IDC_CLEAR, Kind::Button, "Clear &result list", 263, 59, 66, 17},
    {CFileFindDlg::IDC_SEEK_SUB_DIRS, Kind::WrappingCheckBox, "Seek sub &directories", 265, 83, 64, 21},
    {CFileFindDlg::IDC_EXT_GROUP, Kind::GroupBox, "&File extentions", 263, 103, 66, 98 + Below},
};
// After the group box come its type boxes, one per picture type, then these.
constexpr ControlTemplate TrailingRows[] = {
    {CFileFindDlg::IDC_SELECT_GROUP, Kind::GroupBox, "Select ", 263, 204 + Below, 66, 32},
    {CFileFindDlg::IDC_SELECT_ALL, Kind::Button, "&All", 267, 214 + Below, 25, 17},
    {CFileFindDlg::IDC_SELECT_NONE, Kind::Button, "&None", 296, 214 + Below, 25, 17},
    {CFileFindDlg::IDC_HELP, Kind::Button, "&Help", 263, 239 + Below, 66, 17},
    {CFileFindDlg::IDC_ADD_TO_SHOW, Kind::WrappingCheckBox, "Add &to current slide show", 265, 259 + Below, 64, 18},
    {CFileFindDlg::IDOK, Kind::Button, "&Load file(s)", 263, 279 + Below, 66, 17},
    {CFileFindDlg::IDCANCEL, Kind::Button, "&Cancel", 263, 296 + Below, 66, 17},
    {IDC_STATIC, Kind::Label, "Select files to &open:", 7, 62, 71, 8},
    {CFileFindDlg::IDC_RESULT_LIST, Kind::CheckList, "", 7, 71, 241, 242 + Below},
};
// The result list (71 + 242) and Cancel (296 + 17) both end at 313 + Below, which leaves 13 units
// under them for the status bar.
constexpr QSize ClientSize(336, 326 + Below);  // dialog units

// Dialog 188 in template order (which is also the tab order), in dialog units.
std::vector<ControlTemplate> Template() {
    std::vector<ControlTemplate> rows(std::begin(LeadingRows), std::end(LeadingRows));
    int y = ExtensionBoxTop;
    for (const PictureType& type : PictureTypes()) {
        // The boxes are 10 units high but only 9 apart, so neighbours overlap by one unit.
        rows.push_back({type.findId, Kind::CheckBox, type.findLabel, ExtensionBoxX, y, ExtensionBoxWidth, 10});
        y += ExtensionBoxStep;
    }
    rows.insert(rows.end(), std::begin(TrailingRows), std::end(TrailingRows));
    return rows;
}

// How each control follows a resize, in the order the anchors are registered.
struct ControlAnchor {
    int id;
    AnchorPoint first;
    AnchorPoint second;
};
// A single anchor fixes both corners to the same point, so the control moves but keeps its size.
// The edits use top left and top right: when the client width goes from 500 to 600, the right edge
// moves by 100 while the height stays, as both anchors have y 0. The result list stretches both
// ways. The labels have no entry and keep their place at the left.
std::vector<ControlAnchor> Anchors() {
    std::vector<ControlAnchor> anchors = {
        {CFileFindDlg::IDC_SEARCH_PATH, AnchorTopLeft, AnchorTopRight},
        {CFileFindDlg::IDC_BROWSE, AnchorTopRight, AnchorNone},
        {CFileFindDlg::IDC_PATTERN, AnchorTopLeft, AnchorTopRight},
        {CFileFindDlg::IDC_SEARCH, AnchorTopRight, AnchorNone},
        {CFileFindDlg::IDC_CLEAR, AnchorTopRight, AnchorNone},
        {CFileFindDlg::IDC_SEEK_SUB_DIRS, AnchorTopRight, AnchorNone},
        {CFileFindDlg::IDC_EXT_GROUP, AnchorTopRight, AnchorNone},
    };
    for (const PictureType& type : PictureTypes()) anchors.push_back({type.findId, AnchorTopRight, AnchorNone});
    anchors.insert(anchors.end(), {
                                      {CFileFindDlg::IDC_SELECT_GROUP, AnchorTopRight, AnchorNone},
                                      {CFileFindDlg::IDC_SELECT_ALL, AnchorTopRight, AnchorNone},
                                      {CFileFindDlg::IDC_SELECT_NONE, AnchorTopRight, AnchorNone},
                                      {CFileFindDlg::IDC_HELP, AnchorTopRight, AnchorNone},
                                      {CFileFindDlg::IDC_ADD_TO_SHOW, AnchorTopRight, AnchorNone},
                                      {CFileFindDlg::IDOK, AnchorBottomRight, AnchorNone},
                                      {CFileFindDlg::IDCANCEL, AnchorBottomRight, AnchorNone},
                                      {CFileFindDlg::IDC_RESULT_LIST, AnchorTopLeft, AnchorBottomRight},
                                  });
    return anchors;
}

const QString DuplicateQuestion = QStringLiteral(
    "This search will generate the same result as preview search \nand will generate duplicated files in the file "
    "list! \n\nDo you want to continue search any way?");
const QString CancelQuestion = QStringLiteral("Do you want to cancel the search result!");
const QString NoPathText = QStringLiteral("You must give a serch path!");
const QString InvalidPathText = QStringLiteral("The path is not valid!");
const QString SearchErrorText = QStringLiteral("Unexpected error in VTL - CFileFindDlg::FindFilesInPath()!");
const QString HelpCaption = QStringLiteral("VTL - File search - Help");

// Neighbouring literals without a comma between them form one help line, so a missing comma
// silently joins two lines.
constexpr const char16_t* HelpLines[] = {
    u"Regular Expressions special characters ",
    u"",
    u"Character  Description ",
    u"-------------------------------------------------------------------------------------------------------------"
    u"------",
    u"^ \t Beginning of the string. The expression \"^A\" will match an \u2018A\u2019 only at the beginning of the "
    u"string.",
    u"^ \t The caret (^) immediately following the left-bracket ([) has a different meaning. It is used to exclude ",
    u"  \t the remaining characters within brackets from matching the target string. The expression \"[^0-9]\" ",
    u"  \t indicates that the target character should not be a digit.",
    u"$ \t The dollar sign ($) will match the end of the string. The expression \"abc$\" will match the ",
    u"  \t sub-string \"abc\" only if it is at the end of the string.",
    u"| \t The alternation character (|) allows either expression on its side to match the target string. ",
    u"  \t The expression \"a|b\" will match \u2018a\u2019 as well as \u2018b\u2019.",
    u". \t The dot (.) will match any character.",
    u"* \t The asterix (*) indicates that the character to the left of the asterix in the expression should ",
    u"  \t match 0 or more times.",
    u"+ \t The plus (+) is similar to asterix but there should be at least one match of the character to the left ",
    u"  \t of the + sign in the expression.",
    u"? \t The question mark (?) matches the character to its left 0 or 1 times.",
    u"()\t The parenthesis affects the order of pattern evaluation and also serves as a tagged expression that can "
    u"be ",
    u"  \t used when replacing the matched sub-string with another expression.",
    u"[]\t Brackets ([ and ]) enclosing a set of characters indicates that any of the enclosed characters may match ",
    u"  \t the target character.",
    u"",
    u"For example if you want to find all files that have the string \"abc\" somewhere in the name, you just ",
    u"type abc in the \"search for\" -fild an that will match for example: ",
    u"abc.bmp, atttabcbbb.gif, CCCABC.TIF, 123abc456.wmf and so on... ",
};

// The absolute form of a folder that ends with "/", still ending with "/".
QString AbsoluteFolder(const QString& folder) {
    // An absolute folder is returned unchanged, so the caller must already have added the final
    // "/".
    if (QDir::isAbsolutePath(folder)) return folder;
    QString absolute = QDir::current().absoluteFilePath(folder);
    if (!absolute.endsWith(u'/')) absolute += u'/';
    return absolute;
}

bool NoFactsWanted(QStringView) { return false; }

}  // namespace

// Prepares a typed pattern for matching against titles without extension: first it removes every
// known extension with its dot, ignoring case, then it repairs repeats that have nothing to
// repeat. "*abc|+d" becomes ".*abc|.+d". The result can be empty when the pattern was nothing but
// an extension.
QString NormalisedPattern(QString pattern) {
    for (const PictureType& type : PictureTypes()) {
        for (const std::string_view word : type.extensions) {
            // With an empty spelling the text to strip would be a lone ".", and every dot would
            // vanish from the pattern.
            if (word.empty()) continue;
            const QString stripped = u'.' + QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
            // From the start each time: a removal can join the text around it into a new occurrence.
            for (qsizetype at = pattern.indexOf(stripped, 0, Qt::CaseInsensitive); at >= 0;
                 at = pattern.indexOf(stripped, 0, Qt::CaseInsensitive))
                pattern.remove(at, stripped.size());
        }
    }
    // A repeat at the start of the pattern or of an alternative has nothing to repeat: what was
    // meant is "any characters", so it gets a "." in front. Sets and escaped characters stay.
    bool inSet = false;
    // True at the very start and directly after an unescaped "|" outside a set. In "[|*]" the bar
    // is an ordinary member of the set, so the "*" after it gets no dot.
    bool alternativeStart = true;
    for (qsizetype at = 0; at < pattern.size(); ++at) {
        const QChar c = pattern[at];
        if (alternativeStart && (c == u'*' || c == u'+' || c == u'?')) {
            // `c` is a copy, so it still holds the repeat after the insertion, and the step below
            // moves `at` to the repeat's new place.
            pattern.insert(at, u'.');
            ++at;
        }
        alternativeStart = false;
        // Tested before the set state, so an escaped "]" does not close a set and an escaped "|"
        // does not begin an alternative. The extra step skips the escaped character; after a
        // trailing backslash it merely runs past the end and the loop stops.
        if (c == u'\\') {
            ++at;
        } else if (inSet) {
            inSet = c != u']';
        } else if (c == u'[') {
            inSet = true;
        } else if (c == u'|') {
            alternativeStart = true;
        }
    }
    return pattern;
}

// What one press of Search carries through the folders it visits.
struct CFileFindDlg::SearchRun {
    explicit SearchRun(CRegexMatcher::MessageSink sink) : matcher(std::move(sink)) {}

    // Folders already searched, by device and inode, so links that lead back into the tree
    // neither loop nor list a folder twice.
    std::unordered_set<FolderListing::FolderId, FolderListing::FolderIdHash> visited;
    // Compiled once per distinct pattern rather than once per file.
    CRegexMatcher matcher;
    // The bytes of the last pattern that compiled, compared for each candidate file to decide
    // whether to compile again.
    QByteArray compiledPattern;
    // Needed beside compiledPattern because an empty pattern equals the initial empty bytes and
    // would otherwise pass as compiled.
    bool compiled = false;
    // The pattern the controls last showed during this search.
    QString shownPattern;
    // Needed beside shownPattern for the same reason: it makes the first candidate file write the
    // controls even when the pattern is empty.
    bool controlsWritten = false;
};

CFileFindDlg::CFileFindDlg(Platform& platform, QWidget* parent) : CAnchoredDialog(parent), platform(platform) {
    // CustomizeWindowHint turns off the default title bar hints, so the window asks only for the
    // parts listed here, which include no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("VTL - Find picture files"));
    BuildControls();

    folderBrowser.browseTitle = QStringLiteral("Select output folder");
    folderBrowser.rootFolder.clear();     // the whole file system
    folderBrowser.initialFolder.clear();  // nothing preselected
}

CFileFindDlg::~CFileFindDlg() = default;

// Creates the widgets in template order, places them in pixels and connects their signals. It runs
// in the constructor; anchors cannot be registered yet, since AnchorControl() refuses before the
// base initialisation.
void CFileFindDlg::BuildControls() {
    // The conversion to pixels uses the dialog's font as it is at construction.
    const DialogUnits units(font());
    QLabel* labelWithoutBuddy = nullptr;
    for (const ControlTemplate& item : Template()) {
        const QString text = QString::fromLatin1(item.text);
        QWidget* control = nullptr;
        switch (item.kind) {
            case Kind::Label: control = new QLabel(text, this); break;
            case Kind::Edit: control = new QLineEdit(this); break;
            case Kind::Button: control = new QPushButton(text, this); break;
            case Kind::DefaultButton: {
                auto* button = new QPushButton(text, this);
                // Enter starts a search, rather than loading files, unless another push button has
                // the focus.
                button->setDefault(true);
                control = button;
                break;
            }
            case Kind::CheckBox: control = new QCheckBox(text, this); break;
            case Kind::WrappingCheckBox: control = new WrappingCheckBox(text, this); break;
            case Kind::GroupBox: control = new QGroupBox(text, this); break;
            case Kind::CheckList: {
                auto* list = new QListWidget(this);
                list->setSelectionMode(QAbstractItemView::SingleSelection);
                // Hits stay in the order the search finds them, and accept() collects them in that
                // order.
                list->setSortingEnabled(false);
                list->setUniformItemSizes(true);  // keeps long result lists fast
                control = list;
                break;
            }
        }
        QRect place = units.ToPixels(item.x, item.y, item.width, item.height);
        // A label never cuts its text short when this font is wider than the template's.
        if (item.kind == Kind::Label) place.setWidth(std::max(place.width(), control->sizeHint().width()));
        control->setGeometry(place);
        // A label's mnemonic moves the focus to the control that follows it.
        if (labelWithoutBuddy) {
            labelWithoutBuddy->setBuddy(control);
            labelWithoutBuddy = nullptr;
        }
        // A label waits here for the next row's control to become its buddy; every other control
        // is registered under its id.
        if (item.kind == Kind::Label)
            labelWithoutBuddy = static_cast<QLabel*>(control);
        else
            controls.insert(item.id, control);
    }

    // These casts are unchecked: the rows for the three ids must keep the kinds Edit, Edit and
    // CheckList.
    pathEdit = static_cast<QLineEdit*>(controls.value(IDC_SEARCH_PATH));
    patternEdit = static_cast<QLineEdit*>(controls.value(IDC_PATTERN));
    resultList = static_cast<QListWidget*>(controls.value(IDC_RESULT_LIST));

    statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);  // the dialog has its own grip
    controls.insert(IDC_STATUS_BAR, statusBar);

    resize(units.ToPixels(ClientSize));
    // A hidden widget gets its resize event only when it is about to be shown, so the status bar
    // is placed by hand here.
    PlaceStatusBar();

    const auto button = [this](int id) { return static_cast<QPushButton*>(controls.value(id)); };
    connect(pathEdit, &QLineEdit::textChanged, this, [this] { newSearch = true; });
    connect(patternEdit, &QLineEdit::textChanged, this, [this] { newSearch = true; });
    for (const PictureType& type : PictureTypes()) {
        auto* box = static_cast<QCheckBox*>(controls.value(type.findId));
        // `clicked` is emitted for the user's clicks but not for setChecked(), so WriteControls()
        // can set the boxes without marking the search as new.
        connect(box, &QCheckBox::clicked, this, [this] { newSearch = true; });
        box->setToolTip(type.SpellingsText());
        // A type without its reader finds nothing: its box stays unchecked and cannot be checked.
        if (!type.Available()) box->setEnabled(false);
    }
    connect(button(IDC_BROWSE), &QPushButton::clicked, this, &CFileFindDlg::OnBrowse);
    connect(button(IDC_SEARCH), &QPushButton::clicked, this, &CFileFindDlg::OnSearch);
    connect(button(IDC_CLEAR), &QPushButton::clicked, this, &CFileFindDlg::OnClearResults);
    connect(button(IDC_SELECT_ALL), &QPushButton::clicked, this, &CFileFindDlg::OnSelectAll);
    connect(button(IDC_SELECT_NONE), &QPushButton::clicked, this, &CFileFindDlg::OnSelectNone);
    connect(button(IDC_HELP), &QPushButton::clicked, this, &CFileFindDlg::OnHelp);
    connect(button(IDOK), &QPushButton::clicked, this, &CFileFindDlg::accept);
    connect(button(IDCANCEL), &QPushButton::clicked, this, &CFileFindDlg::reject);
    // Changing a check state does not change the selection, so code that sets check marks calls
    // UpdateCounts() itself.
    connect(resultList, &QListWidget::itemSelectionChanged, this, &CFileFindDlg::UpdateCounts);
}

// The order matters. The base call fixes the opening size and lets AnchorControl() succeed, the
// anchors then record their margins at that size, and only afterwards may EnablePlacementMemory()
// resize the window to a saved placement.
void CFileFindDlg::OnInitDialog() {
    WriteControls();
    CAnchoredDialog::OnInitDialog();
    for (const ControlAnchor& anchor : Anchors()) AnchorControl(controls.value(anchor.id), anchor.first, anchor.second);
    EnablePlacementMemory(platform.profile);
    KeepNonTopmost();
    SetStatus(QStringLiteral("Ready"), false);
}

// The base class goes first because the anchors also position the Load and Cancel buttons;
// PlaceCloseButtons() then corrects their horizontal place. Before initialisation the buttons keep
// their template places.
void CFileFindDlg::resizeEvent(QResizeEvent* event) {
    CAnchoredDialog::resizeEvent(event);
    PlaceStatusBar();
    if (IsInitialised() && !isMinimized()) PlaceCloseButtons();
}

void CFileFindDlg::PlaceStatusBar() { statusBar->setGeometry(0, height() - StatusBarHeight, width(), StatusBarHeight); }

void CFileFindDlg::PlaceCloseButtons() {
    // The window rectangle's right edge in client coordinates (beyond the client area by the frame).
    const QRect frame = frameGeometry();
    // With a frame at x 100, 408 wide, and the client area starting at x 104, this gives 100 + 408
    // - 104 = 404. A client area 400 wide therefore ends 4 pixels before the window's edge.
    const int windowRight = frame.x() + frame.width() - geometry().x();
    for (int id : {IDOK, IDCANCEL}) {
        QWidget* button = controls.value(id);
        QRect place = button->geometry();
        place.moveLeft(windowRight - ButtonRightMargin - place.width());
        if (place != button->geometry()) button->setGeometry(place);
    }
}

// Makes the members match what the user sees. extensionWanted is filled in the order of
// PictureTypes(), and IsCountedExtension() relies on that order for its index.
void CFileFindDlg::ReadControls() {
    searchPath = pathEdit->text();
    pattern = patternEdit->text();
    seekSubDirs = static_cast<QCheckBox*>(controls.value(IDC_SEEK_SUB_DIRS))->isChecked();
    for (std::size_t i = 0; i < PictureTypeCount; ++i)
        extensionWanted[i] = static_cast<QCheckBox*>(controls.value(PictureTypes()[i].findId))->isChecked();
    addToSlideShow = static_cast<QCheckBox*>(controls.value(IDC_ADD_TO_SHOW))->isChecked();
}

// The counterpart of ReadControls(). It overwrites what the controls show, so a handler that
// changes one member must read the controls first or lose the user's other entries.
void CFileFindDlg::WriteControls() {
    // Only a real change touches an edit, so its cursor stays and no edit is reported.
    if (pathEdit->text() != searchPath) pathEdit->setText(searchPath);
    if (patternEdit->text() != pattern) patternEdit->setText(pattern);
    static_cast<QCheckBox*>(controls.value(IDC_SEEK_SUB_DIRS))->setChecked(seekSubDirs);
    for (std::size_t i = 0; i < PictureTypeCount; ++i)
        static_cast<QCheckBox*>(controls.value(PictureTypes()[i].findId))
            ->setChecked(extensionWanted[i] && PictureTypes()[i].Available());
    static_cast<QCheckBox*>(controls.value(IDC_ADD_TO_SHOW))->setChecked(addToSlideShow);
}

// Plain text replaces the whole message and becomes the prefix for later progress texts. After
// "Searching... ", progress for "/pics" shows the prefix, a space and "/pics", and the next folder
// replaces only the last part.
void CFileFindDlg::SetStatus(const QString& text, bool asProgress) {
    if (asProgress) {
        statusBar->showMessage(statusPrefix + u' ' + text);
    } else {
        statusPrefix = text;
        statusBar->showMessage(text);
    }
}

QString CFileFindDlg::StatusText() const { return statusBar->currentMessage(); }

void CFileFindDlg::UpdateCounts() {
    const int total = resultList->count();
    int checked = 0;
    for (int i = 0; i < total; ++i)
        if (resultList->item(i)->checkState() == Qt::Checked) ++checked;
    SetStatus(QStringLiteral("%1 selected of %2 files ").arg(checked).arg(total), false);
}

// The qualified name is required: inside the class this member hides the free function of the same
// name.
void CFileFindDlg::KeepNonTopmost() { vantrel::KeepNonTopmost(*this); }

// Called for every candidate file, but it does the work only when the pattern differs from the
// last result. The null test tells "nothing normalised yet" from an empty result, since a null
// QString compares equal to an empty one.
void CFileFindDlg::NormalisePattern() {
    if (!normalisedPattern.isNull() && pattern == normalisedPattern) return;
    pattern = NormalisedPattern(std::move(pattern));
    normalisedPattern = pattern;
}

void CFileFindDlg::Inform(const QString& text) {
    platform.prompts.MessageBox(this, text, QString(), MessageButtons::Ok, MessageIcon::Information);
}

// Checks the input, runs the search and reports the outcome in the status line. Hits are added to
// those already in the list, which is why repeating an unchanged search asks first.
void CFileFindDlg::OnSearch() {
    if (searching) return;
    if (!newSearch && platform.prompts.MessageBox(this, DuplicateQuestion, QString(), MessageButtons::YesNo,
                                                  MessageIcon::Question) != MessageAnswer::Yes)
        return;
    newSearch = false;
    const WaitCursor wait;
    SetStatus(QStringLiteral("Searching... "), false);
    ReadControls();
    // The checks on the path return before `searching` is set and the list is frozen, so they have
    // nothing to undo.
    if (searchPath.isEmpty()) {
        Inform(NoPathText);
        return;
    }
    // The root folder keeps its only separator.
    while (searchPath.size() > 1 && searchPath.endsWith(u'/')) searchPath.chop(1);
    const std::optional<FileFacts> facts = StatPath(searchPath);
    if (!CFoundFile::PathExists(searchPath) || !facts || !facts->isDirectory) {
        Inform(InvalidPathText);
        return;
    }

    // The list is drawn once at the end (it may grow by thousands); the status line, showing the
    // folder being searched, is drawn as the search goes.
    searching = true;
    // Cleared before each run, otherwise an earlier cancellation would stop the new search at its
    // first poll.
    cancelRequested = false;
    resultList->setUpdatesEnabled(false);
    searchPump.Restart();
    // Exceptions from the search are turned into false inside this call, so the lines that thaw
    // the list and clear `searching` are still reached.
    const bool searched = FindFilesInPath(searchPath);
    resultList->setUpdatesEnabled(true);
    searching = false;
    // Tested first because a cancelled search also returns false and would otherwise be reported
    // as failed.
    if (cancelRequested)
        SetStatus(QStringLiteral(" Search cancelled "), false);
    else if (searched)
        UpdateCounts();
    else
        SetStatus(QStringLiteral(" Search faild! "), false);
}

// Pumping comes before the test: a click on Cancel is delivered inside Pump(), where reject() sets
// the flag, and the search stops at this same poll.
bool CFileFindDlg::PollSearch() {
    searchPump.Pump();
    return !cancelRequested;
}

// Gives one search its own SearchRun, so the visited folders and the compiled pattern do not carry
// over to the next.
bool CFileFindDlg::FindFilesInPath(const QString& folder) {
    try {
        SearchRun run([this](const char* text) {
            platform.prompts.MessageBox(this, QString::fromLocal8Bit(text), QString(), MessageButtons::Ok,
                                        MessageIcon::None);
        });
        // A title that takes the matcher long is matched with events pumped, and Cancel stops it.
        run.matcher.SetPoll([this] { return PollSearch(); });
        return SearchFolder(folder, run);
    } catch (...) {
        platform.prompts.MessageBox(this, SearchErrorText, QString(), MessageButtons::Ok, MessageIcon::None);
        return false;
    }
}

// Searches one folder and, if wanted, its subfolders depth first. False means the whole search
// must end, after a cancellation or a pattern that does not compile, and each level passes it up.
// True means carry on, also for a folder that was unreadable or already searched.
bool CFileFindDlg::SearchFolder(const QString& folder, SearchRun& run) {
    SetStatus(folder, true);
    // An empty pattern means every title: "*.*" is normalised to ".*.*" before it is compiled. The
    // test is made for each folder, as normalising can leave nothing of a pattern.
    if (pattern.isEmpty()) pattern = QStringLiteral("*.*");

    const QString listed = folder.endsWith(u'/') ? folder : folder + u'/';
    FolderListing listing;
    // A folder that cannot be read has nothing to add; the search goes on. A large one is read
    // with events pumped.
    if (!listing.Read(listed, NoFactsWanted, FolderListing::Names::All, [this] { return PollSearch(); }))
        return !listing.stopped;
    // The id belongs to the listing just read, so a repeated folder is recognised after reading
    // but before any of its entries are used.
    if (!run.visited.insert(listing.id).second) return true;

    QString absoluteFolder;
    for (const FolderListing::Entry& entry : listing.entries) {
        if (!PollSearch()) return false;
        const CFoundFile file(listed, entry.name, entry.facts);
        if (file.IsDirectory()) {
            // Must come before the descent: "." would be caught as already visited, but ".." would
            // lead the search above the starting folder.
            if (file.IsDots()) continue;
            if (seekSubDirs && !SearchFolder(file.GetFolder() + file.GetName(), run)) return false;
            continue;
        }
        if (!IsCountedExtension(file.GetExtension())) continue;

        // Pattern work waits for the first file of a wanted type, so a search without such files
        // neither rewrites the controls nor compiles anything.
        NormalisePattern();
        if (!run.controlsWritten || pattern != run.shownPattern) {
            WriteControls();
            run.controlsWritten = true;
            run.shownPattern = pattern;
        }
        const QByteArray patternBytes = pattern.toLocal8Bit();
        if (!run.compiled || patternBytes != run.compiledPattern) {
            run.compiled = run.matcher.Compile(patternBytes.constData());
            if (!run.compiled) return false;
            run.compiledPattern = patternBytes;
        }
        // The encoded title is a temporary that lives until the end of this statement, so its
        // pointer must not be kept. A negative result means no match; 0 is a hit.
        const int found = run.matcher.Find(EncodeBytes(file.GetTitle()).constData());
        // Checked before the result is used, since a match that was stopped says nothing about the
        // title.
        if (run.matcher.Stopped()) return false;
        if (found >= 0) {
            // Worked out at the first hit and reused for the other hits of this folder.
            if (absoluteFolder.isEmpty()) absoluteFolder = AbsoluteFolder(listed);
            AddHit(absoluteFolder + file.GetName());
        }
    }
    return true;
}

// Accepts the extension with or without leading dots. It must belong to a known type whose box is
// ticked and whose reader is available.
bool CFileFindDlg::IsCountedExtension(const QString& extension) const {
    QStringView word(extension);
    while (word.startsWith(u'.')) word = word.mid(1);
    const PictureType* type = PictureTypeOfExtension(word);
    // The pointer difference is the type's index in PictureTypes(), the order in which
    // extensionWanted is filled. The null test must stay in front of it.
    return type && extensionWanted[static_cast<std::size_t>(type - PictureTypes().data())] && type->Available();
}

void CFileFindDlg::AddHit(const QString& path) {
    auto* item = new QListWidgetItem(path);  // the list takes it over below
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The list draws a check box only for an item that has a check state, so it is set explicitly.
    // Hits start checked and are loaded unless the user clears them.
    item->setCheckState(Qt::Checked);
    resultList->addItem(item);
}

void CFileFindDlg::OnBrowse() {
    if (searching) return;  // only Cancel acts during a search
    // Keeps the user's unsaved entries: WriteControls() below would otherwise put the older member
    // values back into the other controls.
    ReadControls();
    if (!folderBrowser.Choose(platform.prompts, this)) return;
    searchPath = folderBrowser.chosenPath;
    WriteControls();
    newSearch = true;
}

// Drops the hits and the collected files together. The next search is marked as new because an
// empty list cannot receive duplicates.
void CFileFindDlg::OnClearResults() {
    if (searching) return;  // only Cancel acts during a search
    resultList->clear();
    selectedFiles.clear();
    UpdateCounts();
    newSearch = true;
}

void CFileFindDlg::OnSelectAll() {
    if (searching) return;  // only Cancel acts during a search
    for (int i = 0; i < resultList->count(); ++i) resultList->item(i)->setCheckState(Qt::Checked);
    UpdateCounts();
}

void CFileFindDlg::OnSelectNone() {
    if (searching) return;  // only Cancel acts during a search
    for (int i = 0; i < resultList->count(); ++i) resultList->item(i)->setCheckState(Qt::Unchecked);
    UpdateCounts();
}

QString CFileFindDlg::HelpText() {
    QString text;
    for (const char16_t* line : HelpLines) {
        // Given no length, fromUtf16() reads up to the terminating zero that each literal carries.
        text += QString::fromUtf16(line);
        text += u'\n';
    }
    return text;
}

void CFileFindDlg::OnHelp() {
    if (searching) return;  // only Cancel acts during a search
    platform.prompts.MessageBox(this, HelpText(), HelpCaption, MessageButtons::Ok, MessageIcon::None);
}

// Collects the checked paths and reads the controls before the base class closes the dialog, so
// the members hold the final entries when it ends.
void CFileFindDlg::accept() {
    if (searching) return;  // only Cancel acts during a search
    for (int i = 0; i < resultList->count(); ++i) {
        const QListWidgetItem* item = resultList->item(i);
        if (item->checkState() == Qt::Checked) selectedFiles.append(item->text());
    }
    ReadControls();
    CAnchoredDialog::accept();
}

void CFileFindDlg::reject() {
    // During a search Cancel (Escape, the close box) ends the search; the dialog stays.
    if (searching) {
        // Only leaves a request: the search is still running further up the call stack and must
        // unwind through its polls before the dialog may close.
        cancelRequested = true;
        return;
    }
    // An empty list closes without a question, as there is no result to lose.
    if (resultList->count() > 0 && platform.prompts.MessageBox(this, CancelQuestion, QString(), MessageButtons::YesNo,
                                                               MessageIcon::Question) != MessageAnswer::Yes)
        return;
    CAnchoredDialog::reject();
}

}  // namespace vantrel
