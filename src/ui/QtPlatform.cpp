#include "ui/QtPlatform.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTreeView>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "core/ReferenceRecord.h"
#include "ui/HelpViewer.h"
#include "ui/QtProgressDialog.h"
#include "ui/SplashDialog.h"

namespace quorvex::ui {
namespace {

// The length is passed along because a string_view need not end in a null character. Bytes that
// are not valid UTF-8 become replacement characters instead of failing.
QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon qtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Stop: return QMessageBox::Critical;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

struct ButtonAnswer {
  QMessageBox::StandardButton button;
  MessageAnswer answer;
};

// The order matters twice to messageBox(): a request's default button is an index into this list,
// and the last entry is the answer when the box closes without a button. For YesNoCancel, index 1
// is No and the fallback is Cancel.
std::vector<ButtonAnswer> buttonsOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok: return {{QMessageBox::Ok, MessageAnswer::Ok}};
    case MessageButtons::OkCancel:
      return {{QMessageBox::Ok, MessageAnswer::Ok}, {QMessageBox::Cancel, MessageAnswer::Cancel}};
    case MessageButtons::YesNo:
      return {{QMessageBox::Yes, MessageAnswer::Yes}, {QMessageBox::No, MessageAnswer::No}};
    case MessageButtons::YesNoCancel:
      return {{QMessageBox::Yes, MessageAnswer::Yes},
              {QMessageBox::No, MessageAnswer::No},
              {QMessageBox::Cancel, MessageAnswer::Cancel}};
  }
  return {{QMessageBox::Ok, MessageAnswer::Ok}};
}

// Measures the screen the widget is on, so a dialog on a second monitor is sized for that one.
// With no widget it takes the primary screen, and with no screen at all a width of 1024.
int screenWidthOf(const QWidget* widget) {
  const QScreen* screen =
      widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry().width() : 1024;
}

// What Qt's own file dialog keeps between runs of every Qt program (its last folder, history,
// column widths) in the user's shared settings. Quorvex remembers nothing from one run to the
// next and its dialogs start where the program says, so each dialog puts back what was there
// before it.
class FileDialogMemory {
 public:
  FileDialogMemory() : settings_(QSettings::UserScope, "QtProject") {
    // Noted before any dialog can write, since restore() may delete the file only if it was not
    // there at the start.
    existed_ = QFileInfo::exists(settings_.fileName());
    settings_.beginGroup(kGroup);
    // Inside the group allKeys() gives names relative to it, so restore() can write them back
    // after entering the same group.
    for (const QString& key : settings_.allKeys()) kept_.insert(key, settings_.value(key));
    settings_.endGroup();
  }
  // Called once the dialog is gone (its destructor writes).
  void restore() {
    settings_.sync();
    settings_.beginGroup(kGroup);
    // An empty key removes the whole group, so entries the dialog added disappear too, not just
    // those it changed.
    settings_.remove("");
    for (auto it = kept_.cbegin(); it != kept_.cend(); ++it)
      settings_.setValue(it.key(), it.value());
    settings_.endGroup();
    settings_.sync();
    // The group is closed by now, so allKeys() covers the whole file: settings that another Qt
    // program stored in the meantime keep the file from being deleted.
    if (!existed_ && settings_.allKeys().isEmpty()) QFile::remove(settings_.fileName());
  }

 private:
  static constexpr const char* kGroup = "FileDialog";
  QSettings settings_;
  QVariantMap kept_;
  bool existed_ = false;
};

// The one-line input dialog: a prompt over an edit that takes at most maxChars characters.
class InputDialog final : public QDialog {
 public:
  InputDialog(QWidget* parent, const InputDialogRequest& request) : QDialog(parent) {
    setWindowTitle(qs(request.title));
    setMinimumWidth(widthForCaption(windowTitle(), screenWidthOf(parent)));
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(qs(request.prompt), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("input");
    // A limit of zero or less leaves Qt's own default limit in place. A longer initial text is cut
    // to the limit.
    if (request.maxChars > 0) edit_->setMaxLength(request.maxChars);
    edit_->setText(qs(request.initialText));
    // Must follow setText(), which clears the selection. With everything selected, the first key
    // typed replaces the initial text.
    edit_->selectAll();
    prompt->setBuddy(edit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(prompt);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
  }
  QString text() const { return edit_->text(); }

 private:
  QLineEdit* edit_;
};

}  // namespace

int widthForCaption(const QString& caption, int screenWidth) {
  // Title bars write in a bold face about the size of the desktop's font; the icon, the buttons
  // and the bar's own margins take about as much again as a short caption.
  QFont font = QApplication::font();
  font.setBold(true);
  // A caption 400 pixels wide gives 400 * 11 / 10 + 160 = 600. The screen limit is applied last
  // and so wins over the minimum of 300: on a screen 320 wide the result is at most 288.
  const int width = QFontMetrics(font).horizontalAdvance(caption) * 11 / 10 + 160;
  return std::min(std::max(width, 300), screenWidth * 9 / 10);
}

QStringList qtNameFilters(std::string_view pipeFilter) {
  QStringList filters;
  if (pipeFilter.empty()) return filters;
  const char separator = pipeFilter.back();
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // The closing separator ends the last field and starts no new one, because start then equals the
  // size. "Text(*.txt)|*.txt|" gives two fields, "Text(*.txt)" and "*.txt".
  while (start < pipeFilter.size()) {
    std::size_t end = pipeFilter.find(separator, start);
    if (end == std::string_view::npos) end = pipeFilter.size();
    fields.push_back(pipeFilter.substr(start, end - start));
    start = end + 1;
  }
  // Fields are taken in pairs of name and patterns; a last name without patterns is dropped.
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    QString name = qs(fields[i]);
    // The name carries its own pattern in parentheses for show; Qt reads the pattern from the
    // parentheses, so they are replaced by the real one.
    if (qsizetype open = name.indexOf('('); open >= 0) name.truncate(open);
    name = name.trimmed();
    QStringList patterns = qs(fields[i + 1]).split(';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      pattern = pattern.trimmed();
      if (pattern == "*.*") pattern = "*";
    }
    // Both values go in through one arg() call, so a "%2" inside a name stays as it is and is not
    // taken for the second placeholder.
    filters << QString("%1 (%2)").arg(name, patterns.join(' '));
  }
  return filters;
}

std::string withDefaultExtension(std::string_view name, std::string_view defaultExtension) {
  std::string result(name);
  if (defaultExtension.empty() || name.empty()) return result;
  std::size_t slash = name.find_last_of('/');
  // Only the last component counts, so a dot in a folder's name does not pass for an extension:
  // "/a.b/report" with "txt" becomes "/a.b/report.txt". A path ending in a slash has no last
  // component and comes back unchanged.
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (last.empty() || last.find('.') != std::string_view::npos) return result;
  result += '.';
  result += defaultExtension;
  return result;
}

QtPlatform::QtPlatform() = default;
// Qt's override cursors belong to the whole application and would outlast this object, so those
// still counted are taken off here.
QtPlatform::~QtPlatform() {
  while (waitCursors_ > 0) setWaitCursor(false);
}

// A modal dialog that is already up comes first, so that a box raised from within it appears above
// it and not behind it. The main window is held by a QPointer, so the result is null once that
// window is destroyed, and the dialog then has no parent.
QWidget* QtPlatform::dialogParent() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return mainWindow_.data();
}

MessageAnswer QtPlatform::messageBox(const MessageBoxRequest& request) {
  QMessageBox box(qtIcon(request.icon), qs(request.caption), qs(request.text),
                  QMessageBox::NoButton, dialogParent());
  // Wide enough for its caption, which is often a file's whole name.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int width = widthForCaption(box.windowTitle(), screenWidthOf(dialogParent()));
    // An invisible row below the others, as wide as the caption needs and spanning all columns.
    // The width has to come from the layout because QMessageBox fixes its own size from it when
    // shown, which would undo a plain resize.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  std::vector<ButtonAnswer> buttons = buttonsOf(request.buttons);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    QPushButton* button = box.addButton(buttons[i].button);
    // The index counts from zero. One outside the list matches no button and leaves the choice of
    // default to Qt.
    if (static_cast<int>(i) == request.defaultButton) box.setDefaultButton(button);
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (const ButtonAnswer& b : buttons) {
    if (clicked && clicked == box.button(b.button)) return b.answer;
  }
  // Closed without a button: the answer of the box's escape, else its last button.
  return buttons.size() == 1 ? buttons[0].answer : buttons.back().answer;
}

std::optional<std::string> QtPlatform::fileDialog(const FileDialogRequest& request, bool save) {
  FileDialogMemory memory;
  // The dialog is a local of runFileDialog(), so it has been destroyed and has written its
  // settings by the time this returns. Creating it here instead would let its destructor write
  // after restore().
  std::optional<std::string> chosen = runFileDialog(request, save);
  memory.restore();
  return chosen;
}

std::optional<std::string> QtPlatform::runFileDialog(const FileDialogRequest& request, bool save) {
  // Without a folder in the initial name, the dialog starts in the current directory.
  QFileDialog dialog(dialogParent(), qs(request.title), QDir::currentPath());
  // The column setup below needs Qt's own widgets; a native dialog has no tree view to find.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Room for every column: the names stretch, size, kind and date show whole.
  const int screenWidth = screenWidthOf(dialogParent());
  dialog.resize(std::min(820, screenWidth * 9 / 10), 500);
  if (auto* view = dialog.findChild<QTreeView*>("treeView")) {
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column) {
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
  }
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode((request.flags & kFileMustExist) ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
  if (save && !(request.flags & kOverwritePrompt)) {
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  }
  QStringList filters = qtNameFilters(request.filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // Requests count filters from 1: with two filters, 2 selects index 1, while 0 or 3 falls back
    // to the first.
    int index = request.filterIndex >= 1 && request.filterIndex <= filters.size()
                    ? request.filterIndex - 1
                    : 0;
    dialog.selectNameFilter(filters[index]);
  }
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(qs(request.defaultExtension));
  if (!request.initialName.empty()) dialog.selectFile(qs(request.initialName));
  // A name that fails a check brings the same dialog back after the warning, still in the folder
  // the user had reached. The loop ends with an acceptable name or when the user cancels.
  for (;;) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    std::string name = withDefaultExtension(dialog.selectedFiles().front().toStdString(),
                                            request.defaultExtension);
    QFileInfo info(QString::fromStdString(name));
    // A name that does not exist yet passes here; whether its folder exists is tested next, and
    // only if the request asks for it.
    if ((request.flags & kNoReadOnlyReturn) && info.exists() && !info.isWritable()) {
      QMessageBox::warning(
          &dialog, dialog.windowTitle(),
          QString("%1\nThis file is write-protected.\nChoose another name.").arg(info.fileName()));
      continue;
    }
    if ((request.flags & kPathMustExist) && !info.absoluteDir().exists()) {
      QMessageBox::warning(&dialog, dialog.windowTitle(),
                           QString("%1\nThis folder does not exist.").arg(info.absolutePath()));
      continue;
    }
    return name;
  }
}

std::optional<std::string> QtPlatform::openFileDialog(const FileDialogRequest& request) {
  return fileDialog(request, false);
}

std::optional<std::string> QtPlatform::saveFileDialog(const FileDialogRequest& request) {
  return fileDialog(request, true);
}

std::optional<std::string> QtPlatform::inputDialog(const InputDialogRequest& request) {
  InputDialog dialog(dialogParent(), request);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.text().toStdString();
}

void QtPlatform::beep(BeepKind) { QApplication::beep(); }

// Quit destroys the viewer, and does nothing if there is none; a later request makes a new one.
// The context number is used just for commands other than Quit and Contents.
void QtPlatform::help(HelpCommand command, int context) {
  if (command == HelpCommand::Quit) {
    helpViewer_.reset();
    return;
  }
  if (!helpViewer_) helpViewer_ = std::make_unique<HelpViewer>();
  // Beside the dialog that asked, else beside the frame.
  QWidget* requester = dialogParent();
  if (command == HelpCommand::Contents) {
    helpViewer_->showContents(requester);
  } else {
    helpViewer_->showTopic(context, requester);
  }
}

std::unique_ptr<ProgressDialog> QtPlatform::createProgress(const ProgressRequest& request) {
  // Gets the main window and not dialogParent(), because the progress dialog disables the window
  // it is given and enables it again when it closes.
  return std::make_unique<QtProgressDialog>(mainWindow_.data(), request);
}

void QtPlatform::showSplash(std::string_view caption) {
  QWidget* over = QApplication::activeWindow() ? QApplication::activeWindow() : mainWindow_.data();
  // The new box is built before the assignment destroys one that is still up.
  splash_ = std::make_unique<SplashDialog>(over, qs(caption));
  splash_->showNow();
}

void QtPlatform::closeSplash() { splash_.reset(); }

// Calls nest: Qt keeps override cursors on a stack, so two calls with true need two with false
// before the old cursor returns. A surplus false is ignored, as it would otherwise take off a
// cursor that other code had set.
void QtPlatform::setWaitCursor(bool on) {
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++waitCursors_;
  } else if (waitCursors_ > 0) {
    QApplication::restoreOverrideCursor();
    --waitCursors_;
  }
}

void QtPlatform::putOnClipboard(const ClipboardReference& reference) {
  // All three formats go into one object because setMimeData() replaces the whole clipboard;
  // separate calls would leave just the last format. Programs that do not know the private types
  // can still paste the plain text.
  auto* data = new QMimeData;
  data->setData(kReferenceMimeType,
                QByteArray(reinterpret_cast<const char*>(reference.block.data()),
                           static_cast<qsizetype>(reference.block.size())));
  data->setData(kDisplayTextMimeType, qs(reference.displayText).toUtf8());
  data->setText(qs(reference.plainText));
  QApplication::clipboard()->setMimeData(data);  // the clipboard owns it
}

// Looks at the format alone, not at the content, so a yes does not promise a usable reference. The
// clipboard can also change afterwards, which is why clipboardReference() tests again.
bool QtPlatform::clipboardHasReference() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data && data->hasFormat(kReferenceMimeType);
}

std::optional<std::vector<std::uint8_t>> QtPlatform::clipboardReference() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data || !data->hasFormat(kReferenceMimeType)) return {};
  // Handed on as it is, whatever its size: the paste checks it and says what is wrong with it.
  QByteArray bytes = data->data(kReferenceMimeType);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Handles what is waiting and returns without blocking for more. User input is included, so
// handlers can run, and call back into the program, before this returns.
void QtPlatform::processMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

bool QtPlatform::waitForLock(const LockWaitRequest& request) {
  // Most locks are let go within a moment, too short for anyone to notice the window stop.
  if (request.waitFor(kLockWaitUnseen)) return true;
  QMessageBox box(QMessageBox::Information, qs(request.name),
                  qs(request.describe() + ".\nWaiting until it is free; Cancel gives up."),
                  QMessageBox::Cancel, dialogParent());
  box.setObjectName("LockWait");
  std::atomic<bool> stop{false};
  std::atomic<bool> held{false};
  // The wait itself runs beside the box, so that the windows go on being drawn and the user can
  // give up.
  std::thread waiter([&] {
    while (!stop.load()) {
      if (request.waitFor(std::chrono::milliseconds(100))) {
        held = true;
        QMetaObject::invokeMethod(
            &box, [&box] { box.done(QMessageBox::Ok); }, Qt::QueuedConnection);
        return;
      }
    }
  });
  box.exec();
  stop = true;
  waiter.join();
  return held.load();
}

}  // namespace quorvex::ui
