#pragma once

// The main window forwards each user event on a colour control to the Editor
// (core/editor.h) as one call, then mirrors exactly the controls that the
// returned ChangeSet names. It decides no colour itself.

#include "core/editor.h"

#include <QMainWindow>
#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QScrollBar;

namespace tintwell {

class AboutWindow;
class ColourBox;
class ColourPickService;
class ReadingNote;
class SampleLabel;
struct OfferReading;
struct OpenedPage;
class LivePreview;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override; // stops the live view's server, if it ran

    // The load handling: sets the start-up state and writes the first tag.
    // Runs once, before the window is first shown.
    void load();

    const Editor& editor() const { return editor_; }

    // Edit > Copy HTML Code.
    void copyHtmlCode();
    // Edit > Copy CSS: the colours the tag holds, as CSS rules.
    void copyCss();
    // Edit > Pick Color from Screen: the picked colour goes onto the bars.
    void pickColourFromScreen();
    // Edit > Paste Colors: the clipboard read as a tag, CSS rules or one
    // colour; from a sample line's menu, onto that line.
    void pasteColours(std::optional<Slot> line = std::nullopt);
    // Edit > Undo and Redo.
    void undo();
    void redo();
    // The page named on the command line; what it holds or why not is shown
    // in the window (and written to stderr when it cannot be read).
    void openPage(const QString& path);
    // Page > Open Page…: Qt's file dialog, then openPage().
    void chooseAndOpenPage();
    // Page > Write Colors into Page: the five colours into the places of the
    // opened page that decide them.
    void writeColoursIntoPage();
    // Page > Show in Browser: the opened page, or the sample page, served
    // on this machine and opened in the desktop's browser, following every
    // change of the colours.
    void showInBrowser();
    // Page > Copy Page Address: the address on the clipboard, for another browser.
    void copyPageAddress();
    // How long a browser has to open the page's event stream before the
    // note says it does not follow.
    static constexpr int followWait = 8000;
    // Help > About.
    void showAbout();
    // Made on first use, as most runs never show it; hidden, not deleted, when closed.
    AboutWindow& aboutWindow();
    // A sample line's context menu, opened at a point on the screen.
    void showLineMenu(Slot slot, QPoint globalPosition);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    void createActions();
    void createMenus();
    void setTabOrder();
    void connectControls();
    void setAccessibleNames();

    void apply(ChangeSet changes);
    void mirrorScroll(Channel channel);
    void mirrorOptions();
    void mirrorSample(Slot slot);
    void describeContrast(Slot slot);
    void mirrorAccessibleTexts();
    void mirrorVision();
    void describeReadable(const std::array<QAction*, 2>& entries, Slot slot);

    void showHtmlCodeMenu(QPoint at);
    void showPreviewMenu(QPoint at);
    // Created on first use, so that start-up pays for none of it.
    ColourPickService* colourPickService();
    void screenColourPicked(Rgb colour);

    // Paste, drop and open: the colours go in as one step (onto `line` when
    // given) and the note says what was read, under `heading`.
    void takeReading(const OfferReading& read, std::optional<Slot> line, const QString& heading);
    void showNote(const QString& text);
    void mirrorHistory();
    // Write is greyed, with a tip that says why, until a page is opened.
    void mirrorOpenedPage();
    QString openedPagePath() const;
    QString openedPageName() const;
    bool serveLive();
    QString livePageName() const;
    void describeHistory();
    void dragColourOut(ColourBox* box);
    std::optional<Slot> sampleLineAt(QPoint windowPosition) const;

    Editor editor_;
    // The page Write writes into: the last one opened that could be read.
    std::shared_ptr<const OpenedPage> openedPage_;
    // Made at the first Show in Browser or Copy Page Address; ends with the window.
    std::unique_ptr<LivePreview> live_;
    AboutWindow* about_ = nullptr;

    QWidget* client_ = nullptr;
    QFrame* ruleUnderMenu_ = nullptr;          // Frame6
    std::array<QScrollBar*, 3> scrolls_{};     // RedScroll, GreenScroll, BlueScroll
    std::array<QLabel*, 3> valueLabels_{};     // RedValue, GreenValue, BlueValue
    std::array<QRadioButton*, 5> options_{};   // optBGColor to optActive
    std::array<QCheckBox*, 2> caseBoxes_{};    // Check1, Check2
    std::array<ColourBox*, 16> swatches_{};    // Picture1 to Picture16
    ColourBox* preview_ = nullptr;             // Picture17
    std::array<SampleLabel*, 5> samples_{};    // txt0 to txt4
    QLineEdit* htmlCode_ = nullptr;            // txtHTMLCode
    QGroupBox* sampleFrame_ = nullptr;         // Frame5

    QAction* loadAction_ = nullptr;            // mnuLoad
    QAction* exitAction_ = nullptr;            // mnuExit
    QAction* copyAction_ = nullptr;            // mnuCopy
    QAction* copyCssAction_ = nullptr;         // mnuCopyCss
    QAction* pickAction_ = nullptr;            // mnuPickColor
    QAction* pasteAction_ = nullptr;           // mnuPaste
    QAction* undoAction_ = nullptr;            // mnuUndo
    QAction* redoAction_ = nullptr;            // mnuRedo
    QAction* linePasteAction_ = nullptr;       // mnuLinePaste: a sample line's Paste Colors
    ReadingNote* note_ = nullptr;              // made on first use
    QMenu* previewMenu_ = nullptr;
    ColourPickService* colourPickService_ = nullptr;
    QAction* aboutAction_ = nullptr;           // mnuAbout
    QAction* openPageAction_ = nullptr;        // mnuOpenPage
    QAction* writePageAction_ = nullptr;       // mnuWritePage
    QAction* showInBrowserAction_ = nullptr;   // mnuShowInBrowser
    QAction* copyPageAddressAction_ = nullptr; // mnuCopyPageAddress
    std::array<QAction*, 2> readableActions_{};     // Edit > Nearest Readable Color (AA), (AAA)
    std::array<QAction*, 5> visionActions_{};       // View > Normal Vision to Achromatopsia
    QMenu* lineMenu_ = nullptr;                     // a sample line's context menu
    std::array<QAction*, 2> lineReadableActions_{}; // its two entries
    Slot lineMenuSlot_ = Slot::Background;          // the line it was opened on
};

} // namespace tintwell
