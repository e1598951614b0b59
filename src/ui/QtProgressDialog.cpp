#include "ui/QtProgressDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace quorvex::ui {
namespace {

constexpr double kRadius = 100;
constexpr int kWidth = 236;         // the controls' width
constexpr int kTitleButtons = 140;  // what a title bar takes beside its text

struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};

// The end point of an angle on the circle, in whole units, y pointing up.
Point endPoint(double degrees) {
  double a = std::fmod(degrees, 360.0) * std::numbers::pi / 180.0;
  return {static_cast<int>(kRadius * std::cos(a)), static_cast<int>(kRadius * std::sin(a))};
}

double angleOf(Point p) {
  double a =
      std::atan2(static_cast<double>(p.y), static_cast<double>(p.x)) * 180.0 / std::numbers::pi;
  return a < 0 ? a + 360.0 : a;
}

// The sector swept counterclockwise from the point of `from` to the point of `to`.
PieSector sector(double from, double to, bool red) {
  Point a = endPoint(from), b = endPoint(to);
  PieSector s;
  s.red = red;
  if (a == b) return s;  // coinciding end points: the whole circle
  double start = angleOf(a);
  double span = angleOf(b) - start;
  if (span <= 0) span += 360.0;
  s.startDegrees = static_cast<int>(std::lround(start));
  s.spanDegrees = static_cast<int>(std::lround(span));
  return s;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

float progressFraction(std::int32_t position, std::int32_t total) {
  if (total == 0) return 1.0f;
  float f = static_cast<float>(position) / static_cast<float>(total);
  return f < 0.0f || f > 1.0f ? 1.0f : f;
}

std::vector<PieSector> progressPie(float fraction) {
  const double start = 90;
  const double end = 90 + 360 * (1.0 - static_cast<double>(fraction));
  std::vector<PieSector> sectors;
  if (end - start > 0.2) sectors.push_back(sector(start, end, false));
  if (end - start < 1) {
    sectors.push_back(PieSector{0, 360, true});
  } else {
    sectors.push_back(sector(end, start, true));
  }
  return sectors;
}

// The pie: a circle in the middle of its square, filled by progressPie().
class QtProgressDialog::Pie final : public QWidget {
 public:
  Pie(QtProgressDialog* owner) : QWidget(owner), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    int side = std::min(width(), height()) - 4;
    QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    for (const PieSector& s : progressPie(owner_->fraction())) {
      if (s.red) {
        painter.setPen(QPen(Qt::red, std::max(1.0, 3.0 * side / 200.0)));
        painter.setBrush(Qt::red);
      } else {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
      }
      if (s.spanDegrees >= 360) {
        painter.drawEllipse(circle);
      } else {
        painter.drawPie(circle, s.startDegrees * 16, s.spanDegrees * 16);
      }
    }
  }

 private:
  QtProgressDialog* owner_;
};

QtProgressDialog::QtProgressDialog(QWidget* mainWindow, const ProgressRequest& request)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      mainWindow_(mainWindow),
      total_(request.total) {
  setObjectName("DLG_PROGRESS2");
  setWindowTitle(request.caption.empty() ? QString("Title") : qs(request.caption));
  // Wide enough for the caption beside the window manager's buttons; the controls keep their
  // places in the middle.
  QFont titleFont = font();
  titleFont.setBold(true);  // as most window managers draw their titles
  const int width =
      std::max(kWidth, QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleButtons);
  const int left = (width - kWidth) / 2;
  setFixedSize(width, 176);
  auto label = [this, left](int id, const QString& text, QRect where) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::number(id));
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(where.translated(left, 0));
    return l;
  };
  prompt_ = label(kProgressPrompt, qs(request.prompt), {8, 8, 220, 20});
  label1_ = label(kProgressLabel1, "Quantity #1:", {8, 36, 140, 20});
  value1_ = label(kProgressValue1, "1234", {150, 36, 70, 20});
  label2_ = label(kProgressLabel2, "Quantity #2:", {8, 62, 140, 20});
  value2_ = label(kProgressValue2, "4567", {150, 62, 70, 20});
  pie_ = new Pie(this);
  pie_->setObjectName(QString::number(kProgressPie));
  pie_->setGeometry(left + 83, 30, 70, 70);
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName(QString::number(kProgressCancel));
  cancel_->setGeometry(left + 80, 134, 76, 28);
  ok_ = new QPushButton("&OK", this);
  ok_->setObjectName(QString::number(kProgressOk));
  ok_->setGeometry(left + 80, 134, 76, 28);
  connect(cancel_, &QPushButton::clicked, this, [this] { running_ = false; });
  connect(ok_, &QPushButton::clicked, this, [this] { running_ = false; });

  cancel_->setVisible(true);
  cancel_->setEnabled(true);
  cancel_->setDefault(true);
  ok_->setVisible(false);
  ok_->setEnabled(false);
  ok_->setDefault(false);
  if (pieMode()) {
    for (QLabel* l : {label1_, value1_, label2_, value2_}) l->hide();
  } else {
    label1_->setText(qs(request.label1));
    label2_->setText(qs(request.label2));
    pie_->hide();
  }

  if (mainWindow_) {
    // A window of its own, kept above the main window, so that disabling the main window does
    // not disable the dialog with it.
    winId();
    if (mainWindow_->window()->windowHandle()) {
      windowHandle()->setTransientParent(mainWindow_->window()->windowHandle());
    }
    mainWindow_->setEnabled(false);
  }
  show();
  running_ = true;
  QCoreApplication::processEvents();
}

QtProgressDialog::~QtProgressDialog() { close(); }

void QtProgressDialog::update(int value1, int value2, std::int32_t position) {
  if (pieMode()) {
    fraction_ = progressFraction(position, total_);
    pie_->update();
  } else {
    value1_->setText(QString::number(value1));
    value2_->setText(QString::number(value2));
  }
  // An import or export updates thousands of times a second, and every round of the event loop
  // repaints what changed (the dialog, the window's list and count) across the display
  // connection: that cost many times the work itself. The screen changes no faster than this,
  // and Cancel is seen as soon.
  constexpr auto kEventInterval = std::chrono::milliseconds(25);
  const auto now = std::chrono::steady_clock::now();
  if (now - lastEvents_ < kEventInterval) return;
  lastEvents_ = now;
  QCoreApplication::processEvents();
}

void QtProgressDialog::finish() {
  ok_->setVisible(true);
  ok_->setEnabled(true);
  ok_->setDefault(true);
  cancel_->setDefault(false);
  cancel_->setVisible(false);
  cancel_->setEnabled(false);
  // A question asked during the run (Replace Codes) hands the keyboard back to the main window,
  // which is disabled: OK must have it again, so that Enter presses it.
  raise();
  activateWindow();
  ok_->setFocus();
  running_ = true;
}

void QtProgressDialog::waitForOk() {
  while (running_ && !closed_) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

void QtProgressDialog::close() {
  if (closed_) return;
  closed_ = true;
  running_ = false;
  hide();
  if (mainWindow_) {
    mainWindow_->setEnabled(true);
    mainWindow_->activateWindow();
    mainWindow_->setFocus();
  }
}

void QtProgressDialog::closeEvent(QCloseEvent* event) {
  // The window's own Close does nothing while the work runs or OK is awaited.
  if (running_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace quorvex::ui
