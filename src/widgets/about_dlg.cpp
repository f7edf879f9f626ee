/*
 * Builds the about box once, in its constructor: an icon, fixed texts, two read-only text fields
 * and two buttons, placed by dialog units that are converted to pixels with the dialog's font.
 * Static and TextEdit create the labels and fields as children of the dialog, which therefore
 * deletes them. The texts are copied into the two string members first and written to the fields
 * by WriteTexts at the end. After that the buttons do the work: one accepts the dialog, the other
 * opens its address through the Desktop.
 */
#include "widgets/about_dlg.h"

#include "platform/dialog_units.h"
#include "platform/resource_ids.h"
#include "widgets/hover_color.h"
#include "widgets/icon_button.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSvgRenderer>

#include <algorithm>

namespace vantrel {
namespace {

constexpr char kAboutText[] =
    "This is a pure Vantrel application. Created to fill my requirement on this type of program!\n\n"
    "* Click on the load button to fetch the pictures by simply select the folder \n"
    "  that contains all the pictures and even seek the sub-directorys for pictures!\n"
    "* Right click to view a menu with all commands!\n"
    "* Stretch the pictures to best fit the screen!\n"
    "* High quality viewing of the pictures!\n"
    "* High performance loading of the pictures!\n"
    "* Possibility to load all pictures to memory at once and avoid disk access when \n"
    "  sliding between the pictures!\n"
    "* Easy available toolbar that do not cover the picture or take place of \n"
    "  the picture!\n"
    "* Full keybord and shortcut support!\n"
    "* Mouse wheel support to switch between the pictures!";

// The descriptions line up by tab stops, so the number of tabs after a key depends on the key's
// width and on kTabStopUnits.
constexpr char kHotkeysText[] =
    "Look at the right mouse click menu to see the hotkey for each commad!\n\n"
    "Return\t\t\t Start/Stop slideshow.\n\n"
    "Left arrow\t\t\t Show next picture.\nor Space\n\n"
    "Right arrow\t\t Show previous picture.\nor Shift+Space\nor Backspace\n\n"
    "Up arrow\t\t\t Increase the time between \n\t\t\t the picture slide.\n\n"
    "Down arrow\t\t Decrease the time between\n\t\t\t the picture slide.\n\n"
    "L \t\t\t Load pictures.\n\n"
    "F3 \t\t\t Search picture files.\n\n"
    "T \t\t\t Autohide toolbar.\n\n"
    "Esc\t\t\t Switch On/Off the\n\t\t\t picture view.\n\n"
    "Page Down \t\t Rotate 90.\n\n"
    "O \t\t\t View options.\n\n"
    "Mouse wheel down\t\t Show next icture.\n\n"
    "Mouse wheel up\t\t Show previous picture.\n\n"
    "Alt+F4 \t\t\t Exit.\n\n"
    "Home / End\t\t First / last picture.\n\n"
    "Shift+R\t\t\t Rotate 90 the other way.\n\n"
    "Q \t\t\t Quit.\n\n"
    "1 \t\t\t Natural size / fit.\n";

constexpr char kReleaseLine[] = "Release for Linux desktops";
constexpr char kInformationLine[] = "A full-screen picture slide show with a docked toolbar.";

// Icons of the program are shown at the desktop's standard icon size.
constexpr int kIconSize = 32;
// Multi-line edits set tab stops every 32 horizontal dialog units.
constexpr int kTabStopUnits = 32;

// A fixed text at its template place, never cut: a one-line place widens to the text (this font
// can be wider than the template's), a taller one wraps and grows downwards as far as it needs.
QLabel* Static(const QString& text, QRect rect, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With a font line of 16 pixels, a place lower than 32 pixels counts as one line and a higher
    // one wraps.
    const bool oneLine = rect.height() < 2 * label->fontMetrics().height();
    label->setWordWrap(!oneLine);
    // Word wrap has to be set before this, because both the size hint and heightForWidth depend on
    // it. Neighbouring items are not moved when a label grows.
    if (oneLine)
        rect.setWidth(std::max(rect.width(), label->sizeHint().width()));
    else
        rect.setHeight(std::max(rect.height(), label->heightForWidth(rect.width())));
    label->setGeometry(rect);
    return label;
}

// The id becomes the object name, so the field can be found as a child named "1024", for example.
// The tab stop is in pixels, already converted by the caller.
QPlainTextEdit* TextEdit(int id, const QRect& rect, int tabStop, QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setReadOnly(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setTabStopDistance(tabStop);
    edit->setGeometry(rect);
    return edit;
}

}  // namespace

// Only the web page button gets the desktop, and it keeps a pointer to it, so the desktop must
// outlive the dialog. The edits stay null until TextEdit creates them further down.
CAboutDlg::CAboutDlg(Desktop& desktop, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      closeButton(new CIconButton(this)),
      webPageButton(new CIconButton(desktop, this)),
      aboutEdit(nullptr),
      hotkeysEdit(nullptr) {
    setWindowTitle(QStringLiteral("About Vantrel"));
    // The units are taken from the font at this moment; a later font change does not lay the box
    // out again.
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(QSize(kWidthUnits, kHeightUnits)));

    auto* icon = new QLabel(this);
    QPixmap picture(kIconSize, kIconSize);
    // A new pixmap has undefined content, and the drawing need not cover all of it.
    picture.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is handed to the label.
        QSvgRenderer renderer(IconPath(IconProgram));
        QPainter painter(&picture);
        renderer.render(&painter);
    }
    icon->setPixmap(picture);
    // Only the position follows the font; the icon keeps its size in pixels.
    icon->setGeometry(QRect(units.ToPixels(QPoint(11, 17)), picture.size()));

    // VANTREL_VERSION must be a string literal, since it is joined to the text at compile time.
    Static(QStringLiteral("Vantrel Version " VANTREL_VERSION), units.ToPixels(40, 10, 119, 8), this);
    Static(QString::fromLatin1(kReleaseLine), units.ToPixels(40, 36, 119, 8), this);
    Static(QString::fromLatin1(kInformationLine), units.ToPixels(40, 19, 129, 16), this);
    Static(QStringLiteral("About:"), units.ToPixels(40, 52, 22, 8), this);
    aboutEdit = TextEdit(IDC_ABOUT_TEXT, units.ToPixels(40, 61, 260, 68), units.ToPixelsX(kTabStopUnits), this);
    // The accent takes two bytes in UTF-8, which fromLatin1 would show as two characters.
    Static(QString::fromUtf8("Hotkeys (shortcut\u00b4s):"), units.ToPixels(40, 135, 66, 8), this);
    hotkeysEdit = TextEdit(IDC_HOTKEYS_TEXT, units.ToPixels(40, 144, 260, 68), units.ToPixelsX(kTabStopUnits), this);

    // Each component rises by 30 up to 255, so 200 becomes 230 and 240 becomes 255.
    const QColor lit = HoverColor(palette().color(QPalette::Button));
    const QString address = QStringLiteral(VANTREL_PRODUCT_URL);

    closeButton->setText(QStringLiteral("Close"));
    closeButton->setGeometry(units.ToPixels(248, 7, 52, 21));
    closeButton->SetIcon(IconClose);
    closeButton->SetColor(CIconButton::kBackgroundIn, lit);
    closeButton->SetAlign(0);
    closeButton->SetTooltipText(QStringLiteral("Close"), true);
    closeButton->setDefault(true);
    // The web page button has no such connection, so a click on it leaves the box open.
    connect(closeButton, &QAbstractButton::clicked, this, &QDialog::accept);

    webPageButton->setObjectName(QString::number(IDC_WEB_PAGE));
    webPageButton->setText(QStringLiteral("More info and  latest versions for download"));
    webPageButton->setGeometry(units.ToPixels(58, 218, 191, 27));
    webPageButton->setAutoDefault(false);  // Return closes the box, it does not open the page
    webPageButton->SetIcon(IconWebPage);
    webPageButton->SetColor(CIconButton::kBackgroundIn, lit);
    webPageButton->SetAlign(0);
    webPageButton->SetTooltipText(address, true);
    // The button opens the address in its own click handler and keeps at most kMaxUrlBytes bytes
    // of it, while the tooltip gets the full text.
    webPageButton->SetURL(address);

    aboutText = QString::fromLatin1(kAboutText);
    hotkeysText = QString::fromLatin1(kHotkeysText);
    WriteTexts();
}

// Needs both edits created and both strings filled, so the constructor calls it last.
void CAboutDlg::WriteTexts() {
    aboutEdit->setPlainText(aboutText);
    hotkeysEdit->setPlainText(hotkeysText);
}

}  // namespace vantrel
