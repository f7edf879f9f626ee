#pragma once

#include "acquisition/event_pump.h"
#include "acquisition/found_file.h"
#include "display/picture_types.h"
#include "find/anchored_dialog.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>

class QLabel;
class QLineEdit;
class QListWidget;
class QStatusBar;

namespace vantrel {

struct Platform;

// The pattern with every picture type's spellings, each with its dot, removed (PictureTypes order,
// ignoring case), and a "." put in
// front of a "*", "+" or "?" that then starts it or one of its alternatives: "*.jpg" becomes ".*",
// "*.*" becomes ".*.*", "holiday.bmp|*.gif" becomes "holiday|.*".
QString NormalisedPattern(QString pattern);

// "VTL - Find picture files": searches a folder (and optionally its sub-folders) for pictures
// whose titles match a pattern and lists them with check boxes; Load file(s) hands the checked
// paths over. The caller sets searchPath, runs the dialog through Prompts::Exec and after OK reads
// searchPath, addToSlideShow and selectedFiles.
class CFileFindDlg : public CAnchoredDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 188;
    enum ControlId {
        IDOK = 1,
        IDCANCEL = 2,
        IDC_EXT_BMP = 1036,  // the type boxes are PictureType::findId: 1036..1044, then 1110 on
        IDC_EXT_EXIF = 1044,
        IDC_SEARCH_PATH = 1066,
        IDC_BROWSE = 1067,
        IDC_RESULT_LIST = 1068,
        IDC_PATTERN = 1069,
        IDC_SEARCH = 1070,
        IDC_SEEK_SUB_DIRS = 1071,
        IDC_CLEAR = 1072,
        IDC_HELP = 1073,
        IDC_SELECT_ALL = 1074,
        IDC_SELECT_NONE = 1075,
        IDC_ADD_TO_SHOW = 1076,
        IDC_SELECT_GROUP = 1079,
        IDC_EXT_GROUP = 1080,
        IDC_STATUS_BAR = 1126,
    };
    static constexpr int StatusBarHeight = 25;  // pixels
    // Buttons 1 and 2 keep this distance from the window's right edge after a resize, in pixels.
    static constexpr int ButtonRightMargin = 10;

    // `platform` (its prompts and settings store) must outlive the dialog.
    explicit CFileFindDlg(Platform& platform, QWidget* parent = nullptr);
    ~CFileFindDlg() override;

    QString searchPath;
    QString pattern = QStringLiteral(".*");
    bool seekSubDirs = false;
    // Per picture type, in PictureTypes order; all on at every opening.
    std::array<bool, PictureTypeCount> extensionWanted = AllTypesWanted();
    bool addToSlideShow = false;
    bool newSearch = true;  // false after a search until the user changes what it searches
    QStringList selectedFiles;
    QString statusPrefix;

    // Appends the matching pictures of `folder` (and of its sub-folders when seekSubDirs is set,
    // each folder on disk once) to the list, checked. True when searched to the end; false when
    // the pattern did not compile, the search failed or it was cancelled. It pumps events (at
    // most every EventPump::DefaultInterval), so the status line shows the folder being searched
    // and Cancel ends it; the other buttons do nothing meanwhile.
    bool FindFilesInPath(const QString& folder);
    bool IsSearching() const { return searching; }
    // A plain text is shown and kept as statusPrefix; a progress text is shown after the prefix.
    void SetStatus(const QString& text, bool asProgress);
    // Shows "%d selected of %d files " for the checked and all entries.
    void UpdateCounts();
    // Shows the dialog as an ordinary window, not above all others, without moving or sizing it.
    void KeepNonTopmost();
    // Rewrites `pattern` with NormalisedPattern.
    void NormalisePattern();

    // Data exchange: controls into fields, and fields into controls.
    void ReadControls();
    void WriteControls();

    // The search button's and the other buttons' handlers.
    void OnSearch();
    void OnBrowse();
    void OnClearResults();
    void OnSelectAll();
    void OnSelectNone();
    void OnHelp();

    // The control with a dialog id; null for an unknown id.
    QWidget* Control(int id) const { return controls.value(id); }
    QListWidget* ResultList() const { return resultList; }
    QStatusBar* StatusBar() const { return statusBar; }
    QString StatusText() const;

    static QString HelpText();

    static constexpr std::array<bool, PictureTypeCount> AllTypesWanted() {
        std::array<bool, PictureTypeCount> all{};
        all.fill(true);
        return all;
    }

public slots:
    // Load file(s): hands over the checked entries and closes with OK.
    void accept() override;
    // Cancel, Escape and the close box: asks first when there are results.
    void reject() override;

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The last pattern NormalisePattern made: rewriting it again changes nothing, so a search that
    // asks for every file skips the rewrite while the pattern stays the same.
    QString normalisedPattern;
    struct SearchRun;
    bool SearchFolder(const QString& folder, SearchRun& run);
    bool IsCountedExtension(const QString& extension) const;
    void AddHit(const QString& path);
    // Pumps events when due; false once Cancel was pressed during the search.
    bool PollSearch();
    void BuildControls();
    void PlaceStatusBar();
    void PlaceCloseButtons();
    // A direct, modal message box owned by the dialog.
    void Inform(const QString& text);

    Platform& platform;
    QHash<int, QWidget*> controls;  // children of the dialog, by dialog id
    QLineEdit* pathEdit = nullptr;
    QLineEdit* patternEdit = nullptr;
    QListWidget* resultList = nullptr;
    QStatusBar* statusBar = nullptr;
    CFoundFile folderBrowser{QString()};
    bool searching = false;
    bool cancelRequested = false;  // Cancel pressed during the search
    EventPump searchPump;
};

}  // namespace vantrel
