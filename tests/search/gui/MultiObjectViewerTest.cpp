// The do-nothing browser: its message, its answers, and the module's one instance.
#include "Oxa_MultiObjectViewer.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMessageBox>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

using namespace oxa;

namespace {

const QString kNoBrowser = QStringLiteral("Ingen \"Browser\" definert");

// Answers every dialog with its OK button and records what each one said.
class MessagesAnswered {
 public:
  // The responder holds this object's address, so the object must stay in place while it is
  // installed.
  MessagesAnswered() {
    SetDialogResponder([this](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      // Any other dialog is reported as a failure and gets no answer here.
      if (!box) {
        ADD_FAILURE() << "not a message box: " << dialog.metaObject()->className();
        return;
      }
      texts.append(box->text());
      // Kept beside the text, since rich text could treat some characters as markup.
      plain.append(box->textFormat() == Qt::PlainText);
      QAbstractButton* ok = box->button(QMessageBox::Ok);
      ASSERT_NE(ok, nullptr) << "the message has no OK button";
      ok->click();
    });
  }
  // Clears the responder instead of putting an earlier one back, so two of these objects must not
  // overlap in time.
  ~MessagesAnswered() { SetDialogResponder({}); }
  QStringList texts;
  QList<bool> plain;
};

// Shuts the module down at the end of the scope, even when a failed ASSERT leaves the test early,
// so the next test starts without a browser.
struct ModuleStarted {
  ModuleStarted() { InitOxa_MultiObjectViewer(); }
  ~ModuleStarted() { FinalizeOxa_MultiObjectViewer(); }
};

// One request to the browser; answer is what a moving request answers (unset for the others).
struct Request {
  const char* name;
  std::function<std::optional<bool>(IOXAObjectViewerBrowser&)> call;
};

const Request kRequests[] = {
    {"NextObject", [](IOXAObjectViewerBrowser& b) { return std::optional<bool>(b.NextObject(false)); }},
    {"NextObjectSkippingSameId", [](IOXAObjectViewerBrowser& b) { return std::optional<bool>(b.NextObject(true)); }},
    {"PreviousObject", [](IOXAObjectViewerBrowser& b) { return std::optional<bool>(b.PreviousObject(false)); }},
    {"PreviousObjectSkippingSameId",
     [](IOXAObjectViewerBrowser& b) { return std::optional<bool>(b.PreviousObject(true)); }},
    {"BrowseObjects",
     [](IOXAObjectViewerBrowser& b) {
       // A list with two ids and, in the next entry, an empty one: both must lead to the same
       // message.
       b.BrowseObjects({QStringLiteral("1"), QStringLiteral("2")});
       return std::optional<bool>();
     }},
    {"BrowseNoObjects",
     [](IOXAObjectViewerBrowser& b) {
       b.BrowseObjects({});
       return std::optional<bool>();
     }},
};

// Lets GoogleTest show the request's name in its output instead of the raw bytes. It is found
// through the namespace of Request, so it has to stay beside that type.
void PrintTo(const Request& r, std::ostream* os) { *os << r.name; }

class DummyBrowserRequest : public ::testing::TestWithParam<Request> {};

}  // namespace

// Runs once for each entry of kRequests. A moving request must answer false; the browsing ones
// leave the answer unset, and that check is skipped.
TEST_P(DummyBrowserRequest, TellsThatThereIsNoBrowserAndMovesNowhere) {
  MessagesAnswered messages;
  TOxaMultiObjectViewerDummyBrowser browser;
  const std::optional<bool> answer = GetParam().call(browser);
  EXPECT_EQ(messages.texts, QStringList{kNoBrowser});
  EXPECT_EQ(messages.plain, QList<bool>{true}) << "the quotes are shown as they are";
  if (answer) {
    EXPECT_FALSE(*answer);
  }

  // The second call goes to the same browser, so a message shown only the first time would fail
  // here.
  GetParam().call(browser);
  EXPECT_EQ(messages.texts, (QStringList{kNoBrowser, kNoBrowser})) << "every request tells it again";
}

// The names become part of the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryRequest, DummyBrowserRequest, ::testing::ValuesIn(kRequests),
                         [](const ::testing::TestParamInfo<Request>& info) { return info.param.name; });

TEST(DummyBrowser, HasNoDatabaseServicesAndSaysNothingAboutIt) {
  MessagesAnswered messages;
  TOxaMultiObjectViewerDummyBrowser browser;
  EXPECT_EQ(browser.GetDBServices(), nullptr);
  EXPECT_TRUE(messages.texts.isEmpty());
}

// Needs the module to be shut down beforehand, so any test that starts it must also finalize it.
TEST(DummyBrowserModule, StartUpCreatesOneBrowserAndShutDownReleasesIt) {
  ASSERT_EQ(MultiObjectViewerDummyBrowser(), nullptr) << "no browser before start-up";
  std::shared_ptr<IOXAObjectViewerBrowser> held;
  {
    ModuleStarted started;
    held = MultiObjectViewerDummyBrowser();
    ASSERT_NE(held, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TOxaMultiObjectViewerDummyBrowser>(held), nullptr);
    EXPECT_EQ(MultiObjectViewerDummyBrowser(), held) << "the same instance every time";
    // Counts exactly two owners, so a further reference kept anywhere would fail here.
    EXPECT_EQ(held.use_count(), 2) << "the module and this test";
  }
  EXPECT_EQ(MultiObjectViewerDummyBrowser(), nullptr);
  EXPECT_EQ(held.use_count(), 1) << "shut-down let go of the module's reference";

  // A holder's browser still works after shut-down.
  MessagesAnswered messages;
  // The browser lives on through the test's own reference, and the message still comes.
  EXPECT_FALSE(held->NextObject(false));
  EXPECT_EQ(messages.texts, QStringList{kNoBrowser});

  ModuleStarted again;
  EXPECT_NE(MultiObjectViewerDummyBrowser(), nullptr);
  // The old browser is still held, so its address cannot be reused and different pointers do mean
  // different objects.
  EXPECT_NE(MultiObjectViewerDummyBrowser(), held) << "a new start-up makes a new browser";
}
