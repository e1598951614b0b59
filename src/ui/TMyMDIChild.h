// A child window of the main frame showing a reference list: the button strip (Font, the
// window's own buttons, Mark, Mark All, Unmark All, Inv Mks and the count), and under it the
// list of lines. File windows and search windows derive from it; code tells them apart by
// windowClassName().
#pragma once

#include <QMdiSubWindow>
#include <QRect>
#include <map>
#include <memory>
#include <vector>

#include "core/ReferenceList.h"
#include "state/QuorvexState.h"

class QLabel;
class QFrame;

namespace quorvex::ui {

class FaceButton;
class ReferenceListBox;
class ReferenceListModel;
class TMyMDIFrame;

// Where the buttons of a window's strip go (by control id), the count box and its label, and
// where the painted strip ends, for a window with the buttons `ids`.
struct StripLayout {
  std::map<int, QRect> buttons;
  QRect countBox;
  QRect countLabel;
  int right = 0;
};
StripLayout layOutStrip(const std::vector<int>& ids);
// The buttons of a file window's strip.
std::vector<int> fileWindowButtons();

class TMyMDIChild : public QMdiSubWindow, public ListView {
 public:
  // A window over database (which it does not own) with the base buttons; not yet filled.
  TMyMDIChild(TMyMDIFrame& frame, QuorvexState& state, Platform& platform, Database& database);
  ~TMyMDIChild() override;

  // "QRVEXMDIFileWindow", "QRVEXMDISearchWindow" or "QRVEXMDIChildWindow".
  virtual const char* windowClassName() const;
  bool isFileWindow() const;
  bool isSearchWindow() const;

  // Fills the list the first time, as the window system does when it makes the window.
  virtual void setupWindow();

  // What other parts read and change: the list with dbNums, order and selIndex, and the database.
  ReferenceList& list() { return *list_; }
  const ReferenceList& list() const { return *list_; }
  Database& database() const { return list_->database(); }
  TMyMDIFrame& frame() const { return frame_; }

  bool addMode = false;
  int fontState = 0;  // 0 not yet chosen, 1 the ANSI fixed font, 2 the system fixed font

  // The messages the window answers.
  void addModeMessage(bool on) { addMode = on; }                 // UM_ADDMODE
  void viewReferencesByMessage(int ordering, int modeAndBuild);  // UM_VIEWREFERENCESBY
  void clearListMessage();                                       // UM_CLEARLIST
  // The same by number, as other windows send them.
  void sendMessage(int message, int wParam, int lParam);

  // Showing what is stored now, after a write through any window on the same files: the line of
  // reference n anew where the window lists it, and in a file window the lines of references
  // added since; then the count.
  void showStored(unsigned n);
  // Every line built anew from the database, the marks and the selected line kept, after the
  // files were changed by another program. A file window also lists references added since; one
  // whose database now holds fewer references than it listed (the pair was made anew) lists it
  // from the start. False for a search window that lists references the database no longer
  // holds: it is to be closed.
  bool rebuildFromDatabase();

  // A press of one of the window's buttons, by control id.
  void buttonCommand(int id);
  // A notification of the list (ID_LIST), by code: LBN_DBLCLK edits or adds.
  void listNotification(int code);

  // The controls, by id (ID_LIST gives the list's widget); null for one the window lacks.
  QWidget* control(int id) const;
  ReferenceListBox* listBox() const { return listBox_; }
  QLabel* countLabel() const { return countLabel_; }
  // Where the painted button strip ends (610 at the least; further when the buttons need it).
  int stripRight() const;
  ReferenceListModel* model() const { return model_; }

  // True once the window has agreed to close (it may still be waiting to be destroyed).
  bool isClosing() const { return closing_; }

  // The fonts of the Font button: 1 and 2.
  static QFont ansiFixedFont();
  static QFont systemFixedFont();

  // ListView
  void linesReset() override;
  void lineAppended(std::size_t index) override;
  void lineReplaced(std::size_t index) override;
  void selectionChanged(int index) override;
  void countChanged() override;
  void focusList() override;

 protected:
  // Adds one of the strip's buttons (ID_SEARCH ...), in its place.
  FaceButton* addButton(int id);
  void setListFont(int state);
  void closeEvent(QCloseEvent* event) override;
  void markClosing() { closing_ = true; }
  QuorvexState& state_;
  Platform& platform_;

 private:
  class Client;
  void handleDoubleClick();
  // In a file window, the lines of the references past the last one listed.
  void appendNewReferences();
  void cycleFont();
  void layoutStrip();
  void userSelected(int row);

  TMyMDIFrame& frame_;
  std::unique_ptr<ReferenceList> list_;
  Client* client_;
  ReferenceListBox* listBox_;
  ReferenceListModel* model_;
  QFrame* countBox_;
  QLabel* countLabel_;
  std::map<int, FaceButton*> buttons_;
  bool syncingSelection_ = false;
  bool closing_ = false;
};

}  // namespace quorvex::ui
