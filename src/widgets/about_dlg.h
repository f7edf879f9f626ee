#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace vantrel {

class CIconButton;
class Desktop;

// The about box: the program's description and its keys, and a button that opens the program's
// web page. Close and Escape end it.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int IDC_WEB_PAGE = 1021;
    static constexpr int IDC_ABOUT_TEXT = 1024;
    static constexpr int IDC_HOTKEYS_TEXT = 1025;
    static constexpr int kWidthUnits = 307;
    static constexpr int kHeightUnits = 252;

    explicit CAboutDlg(Desktop& desktop, QWidget* parent = nullptr);

    CIconButton* CloseButton() const { return closeButton; }
    CIconButton* WebPageButton() const { return webPageButton; }
    QPlainTextEdit* AboutEdit() const { return aboutEdit; }
    QPlainTextEdit* HotkeysEdit() const { return hotkeysEdit; }

    QString aboutText;
    QString hotkeysText;

private:
    void WriteTexts();

    CIconButton* closeButton;
    CIconButton* webPageButton;
    QPlainTextEdit* aboutEdit;
    QPlainTextEdit* hotkeysEdit;
};

}  // namespace vantrel
