#include "ui/HelpViewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "ui/Artwork.h"
#include "ui/Commands.h"

namespace quorvex::ui {

QString findHelpFile() {
  const QString dir = QCoreApplication::applicationDirPath();
  const QStringList candidates = {
      dir + "/" + kHelpFileName,
      dir + "/../share/quorvex/" + kHelpFileName,
  };
  for (const QString& candidate : candidates) {
    if (QFile::exists(candidate)) return QDir::cleanPath(candidate);
  }
  return {};
}

QRect helpViewerPlacement(const QRect& available, const QRect& requester, QSize wanted,
                          QSize frame) {
  // The window's own size, so that with the manager's frame it stays inside the screen.
  const QSize room = (available.size() - frame).expandedTo(QSize(1, 1));
  const QSize size = wanted.boundedTo(room);
  const int outerWidth = size.width() + frame.width();
  const int outerHeight = size.height() + frame.height();
  int x;
  if (requester.right() + 1 + outerWidth <= available.right() + 1) {
    x = requester.right() + 1;
  } else if (requester.left() - outerWidth >= available.left()) {
    x = requester.left() - outerWidth;
  } else {
    x = available.right() + 1 - outerWidth;
  }
  const int y = std::clamp(requester.top(), available.top(),
                           std::max(available.top(), available.bottom() + 1 - outerHeight));
  return QRect(QPoint(x, y), size);
}

namespace {

// Where a window is on the screen with its decoration, as the window system last said.
QRect outerPlace(const QWidget* window) {
  if (const QWindow* handle = window->windowHandle()) return handle->frameGeometry();
  return window->frameGeometry();
}

}  // namespace

HelpViewer::HelpViewer(const QString& path) : QWidget(nullptr, Qt::Window) {
  setObjectName("HelpViewer");
  setWindowTitle("Quorvex Help");
  setWindowIcon(icon(IconId::IDI_QRVEX));
  resize(560, 480);
  path_ = path.isEmpty() ? findHelpFile() : path;
  QFile in(path_);
  if (!path_.isEmpty() && in.open(QIODevice::ReadOnly)) {
    QByteArray bytes = in.readAll();
    file_ =
        parseHelpFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    found_ = true;
  }

  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  auto* contents = new QPushButton("&Contents", this);
  contents->setObjectName("contents");
  backButton_ = new QPushButton("&Back", this);
  backButton_->setObjectName("back");
  backButton_->setEnabled(false);
  buttons->addWidget(contents);
  buttons->addWidget(backButton_);
  buttons->addStretch();
  layout->addLayout(buttons);
  browser_ = new QTextBrowser(this);
  browser_->setOpenLinks(false);
  layout->addWidget(browser_);
  connect(contents, &QPushButton::clicked, this, [this] { display(0, true); });
  connect(backButton_, &QPushButton::clicked, this, [this] { back(); });
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    QString target = url.toString();
    if (!target.startsWith("topic:")) return;
    target.remove(0, 6);
    display(target == "contents" ? 0 : target.toInt(), true);
  });
}

void HelpViewer::showContents(QWidget* requester) {
  display(0, true);
  present(requester);
}

void HelpViewer::showTopic(int context, QWidget* requester) {
  display(context, true);
  present(requester);
}

void HelpViewer::display(int context, bool remember) {
  if (remember && current_ >= 0 && current_ != context) history_.push_back(current_);
  current_ = context;
  backButton_->setEnabled(!history_.empty());
  QString title;
  if (!found_) {
    title = "Help is not available";
    browser_->setHtml(QString("<h2>Help is not available</h2><p>The help file %1 could not be "
                              "found beside the program.</p>")
                          .arg(kHelpFileName));
  } else if (const HelpTopic* topic = context == 0 ? (file_.contents ? &*file_.contents : nullptr)
                                                   : file_.topic(context)) {
    title = context == 0 ? QString("Contents") : QString::fromStdString(topic->title);
    browser_->setHtml(QString::fromStdString(topicHtml(file_, *topic)));
  } else {
    title = "Topic not found";
    browser_->setHtml(QString("<h2>Topic not found</h2><p>%1 has no help topic number %2.</p>")
                          .arg(kHelpFileName)
                          .arg(context));
  }
  setWindowTitle(title + " - Quorvex Help");
}

void HelpViewer::present(QWidget* requester) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == this) modal = nullptr;
  if (!requester) requester = modal ? modal : QApplication::activeWindow();
  if (requester) requester = requester->window();
  if (requester == this) requester = nullptr;

  // While a dialog is up, the viewer belongs to it: out of reach of its modality, and kept
  // above it. A window's owner reaches the window manager when it is shown, so a viewer that
  // changes owner is shown anew.
  winId();
  QWindow* owner = modal ? modal->window()->windowHandle() : nullptr;
  if (windowHandle()->transientParent() != owner) {
    if (isVisible()) hide();
    windowHandle()->setTransientParent(owner);
  }
  const bool placing = !isVisible();
  if (placing) placeBeside(requester);
  show();
  raise();
  activateWindow();
  browser_->setFocus();
  if (placing && requester) {
    // A window that has just been shown may still be on its way to its place (the window manager
    // moves it once it is mapped), and the manager may put a new window where it likes: once
    // both have settled, the viewer goes beside the requester again if it ended up over it.
    QPointer<QWidget> beside(requester);
    for (int wait : {250, 750, 1500}) {
      QTimer::singleShot(wait, this, [this, beside] {
        if (beside && isVisible() && outerPlace(this).intersects(outerPlace(beside))) {
          placeBeside(beside);
        }
      });
    }
  }
}

void HelpViewer::placeBeside(QWidget* requester) {
  QScreen* screen =
      requester && requester->screen() ? requester->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect from = requester ? outerPlace(requester) : screen->availableGeometry();
  const QRect place = helpViewerPlacement(screen->availableGeometry(), from, size());
  resize(place.size());
  move(place.topLeft());
}

void HelpViewer::back() {
  if (history_.empty()) return;
  int previous = history_.back();
  history_.pop_back();
  display(previous, false);
}

}  // namespace quorvex::ui
