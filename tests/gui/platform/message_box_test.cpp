// Tests of the message boxes: the requests that the helpers make (through a
// recording presenter) and the QMessageBox that the default presenter shows.
#include "message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <vector>

#include "application_title.h"

namespace {

using korvane::platform::applicationTitle;
using korvane::platform::confirm_are_you_sure;
using korvane::platform::message_box;
using korvane::platform::MessageAnswer;
using korvane::platform::MessageBoxPresenter;
using korvane::platform::MessageBoxRequest;
using korvane::platform::MessageButtons;
using korvane::platform::MessageIcon;
using korvane::platform::setMessageBoxPresenter;
using korvane::platform::showMessage;

// Installs a presenter that records every request and gives a fixed
// answer; puts the previous presenter back when it goes.
class RecordingPresenter {
  public:
    // The lambda captures this, so every request is appended to this object's vector.
    // setMessageBoxPresenter hands back the presenter it replaced, and that one is kept in
    // previous_ for the destructor.
    explicit RecordingPresenter(MessageAnswer answer)
        : previous_(setMessageBoxPresenter([this, answer](QWidget*, const MessageBoxRequest& r) {
              requests.push_back(r);
              return answer;
          })) {}
    // Putting the earlier presenter back keeps one test's fixed answer from reaching the next test
    // or the default presenter.
    ~RecordingPresenter() { setMessageBoxPresenter(previous_); }
    // Copying is disabled because the installed lambda holds the original's this, so a copy would
    // never see any requests.
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    // Requests are kept in call order, so index 0 is the first helper call of the test.
    std::vector<MessageBoxRequest> requests;

  private:
    MessageBoxPresenter previous_;
};

TEST(MessageBox, TitleIsKorvaneAndTheVersion) {
    EXPECT_EQ(applicationTitle(), QStringLiteral("Korvane V3.0"));
}

TEST(MessageBox, PlainMessageHasTheProgramTitleAndOk) {
    RecordingPresenter recorder(MessageAnswer::Ok);
    // The recorder gets the text exactly as passed, "\r\n" included. Only the shown box turns it
    // into "\n".
    message_box(nullptr, QStringLiteral("CBF File does not exist:\r\n/games/wch"),
                MessageIcon::Critical);
    // With no icon given, the request carries MessageIcon::None, as the last check shows.
    message_box(nullptr, QStringLiteral("Load a CBF file first"));
    ASSERT_EQ(recorder.requests.size(), 2u);
    EXPECT_EQ(recorder.requests[0].title, QStringLiteral("Korvane V3.0"));
    EXPECT_EQ(recorder.requests[0].text, QStringLiteral("CBF File does not exist:\r\n/games/wch"));
    EXPECT_EQ(recorder.requests[0].icon, MessageIcon::Critical);
    EXPECT_EQ(recorder.requests[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(recorder.requests[1].icon, MessageIcon::None);
}

// Each case gets its own recorder, so the request count starts at zero. Yes must map to true and
// No to false. Without a title argument the program title is used.
TEST(MessageBox, AreYouSureAsksYesNoWithNoAsDefault) {
    struct Case {
        MessageAnswer answer;
        bool confirmed;
    };
    for (const Case c : {Case{MessageAnswer::Yes, true}, Case{MessageAnswer::No, false}}) {
        RecordingPresenter recorder(c.answer);
        EXPECT_EQ(confirm_are_you_sure(nullptr), c.confirmed);
        EXPECT_EQ(confirm_are_you_sure(nullptr, QStringLiteral("Delete game")), c.confirmed);
        ASSERT_EQ(recorder.requests.size(), 2u);
        for (const MessageBoxRequest& request : recorder.requests) {
            EXPECT_EQ(request.text, QStringLiteral("Are you sure ?"));
            EXPECT_EQ(request.buttons, MessageButtons::YesNo);
            EXPECT_EQ(request.default_answer, MessageAnswer::No);
            EXPECT_EQ(request.icon, MessageIcon::Exclamation);
        }
        EXPECT_EQ(recorder.requests[0].title, QStringLiteral("Korvane V3.0"));
        EXPECT_EQ(recorder.requests[1].title, QStringLiteral("Delete game"));
    }
}

// What the default presenter showed, read from the box while it is open.
struct ShownBox {
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    // This stays false when no modal QMessageBox was open as the timer fired, so tests assert on
    // it before trusting the other fields.
    bool found = false;
};

// Arranges for the next modal message box to be read into shown and then
// answered with press (a button, or Escape when press is NoButton).
void answerNextBox(ShownBox& shown, QMessageBox::StandardButton press) {
    // A zero-delay single shot runs only once control is back in an event loop. That loop is the
    // one the open box's blocking call runs, so the lambda sees the box while it is up. shown is
    // captured by reference and is filled before the blocking call returns.
    QTimer::singleShot(0, [&shown, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        shown.found = true;
        shown.title = box->windowTitle();
        shown.text = box->text();
        shown.format = box->textFormat();
        shown.icon = box->icon();
        shown.buttons = box->standardButtons();
        // The default push button is mapped back to its standard button, or NoButton when there is
        // none.
        shown.default_button = box->standardButton(box->defaultButton());
        if (press == QMessageBox::NoButton) {
            // reject() acts as Escape does, and confirm_are_you_sure must treat it as not
            // confirmed.
            box->reject();
        } else {
            box->button(press)->click();
        }
    });
}

// The markup and the "\r\n" check that the default presenter shows text as plain text, with only
// "\n" for line breaks.
TEST(MessageBox, DefaultPresenterShowsAPlainTextBoxWithTheTitle) {
    ShownBox shown;
    answerNextBox(shown, QMessageBox::Ok);
    message_box(nullptr, QStringLiteral("File is locked - cannot access:\r\n/x/<b>y</b>.cbi"),
                MessageIcon::Critical);
    ASSERT_TRUE(shown.found);
    EXPECT_EQ(shown.title, QStringLiteral("Korvane V3.0"));
    EXPECT_EQ(shown.text, QStringLiteral("File is locked - cannot access:\n/x/<b>y</b>.cbi"));
    EXPECT_EQ(shown.format, Qt::PlainText);
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_EQ(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// Yes confirms, while No and Escape do not. MessageIcon::Exclamation is shown as the Warning icon,
// and No is the default button.
TEST(MessageBox, DefaultPresenterAsksAreYouSure) {
    struct Case {
        QMessageBox::StandardButton press;
        bool confirmed;
    };
    for (const Case c : {Case{QMessageBox::Yes, true}, Case{QMessageBox::No, false},
                         Case{QMessageBox::NoButton, false}}) {
        ShownBox shown;
        answerNextBox(shown, c.press);
        EXPECT_EQ(confirm_are_you_sure(nullptr, QStringLiteral("Delete game")), c.confirmed);
        ASSERT_TRUE(shown.found);
        EXPECT_EQ(shown.title, QStringLiteral("Delete game"));
        EXPECT_EQ(shown.text, QStringLiteral("Are you sure ?"));
        EXPECT_EQ(shown.icon, QMessageBox::Warning);
        EXPECT_EQ(shown.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(shown.default_button, QMessageBox::No);
    }
}

// The inner scope ends the recorder, which restores the default presenter. Setting an empty
// presenter afterwards must also leave the default in place, which the real box appearing proves.
TEST(MessageBox, EmptyPresenterPutsBackTheDefault) {
    {
        RecordingPresenter recorder(MessageAnswer::Yes);
        EXPECT_EQ(showMessage(nullptr, MessageBoxRequest{}), MessageAnswer::Yes);
    }
    setMessageBoxPresenter(nullptr);
    ShownBox shown;
    answerNextBox(shown, QMessageBox::Ok);
    message_box(nullptr, QStringLiteral("Game not loaded"));
    EXPECT_TRUE(shown.found);
}

}  // namespace
