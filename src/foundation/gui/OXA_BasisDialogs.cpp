// Message dialogs built in code: button captions of their own, and a check box that asks not to
// show the message again, whose answer is remembered per user in the settings.

#include "OXA_Basis.h"
#include "OXA_BasisDialogs.h"
#include "L1misc.h"
#include "db/DbError.h"
#include "db/Session.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

namespace oxa {

namespace {

constexpr int kDialogWidth = 450;
constexpr int kButtonHeight = 25;

// The user's settings, organisation "OXA": the same place as the rest of the program's keys.
std::unique_ptr<QSettings> userSettings() {
  return std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("OXA"));
}

// "\Software\OXA\HiddenMessages" becomes the group "Software/OXA/HiddenMessages".
QString groupOfKey(const QString& key) {
  // A key that is empty or holds only slashes ends up empty, which the callers take to mean that
  // there is no key.
  QString group = key;
  group.replace(u'\\', u'/');
  while (group.startsWith(u'/')) group.remove(0, 1);
  while (group.endsWith(u'/')) group.chop(1);
  return group;
}

// "Msg12" and "Msg-3" pass; "Msg" and "Msg1a" do not. The same test picks the entries to compare
// in isRemembered and guards the deletion in ClearDialogMemory.
bool isHiddenMessageName(const QString& name) {
  static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
  return name.startsWith(QStringLiteral("Msg")) && number.match(name.mid(3)).hasMatch();
}

// The doubled ampersand is set aside before the single ones are removed, or it would vanish with
// them: "&Lagre && lukk" becomes "Lagre & lukk".
QString withoutMnemonic(QString caption) {
  caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  caption.remove(u'&');
  caption.replace(u'\x01', u'&');
  return caption;
}

// A dialog whose buttons end it with their index + 1. Escape presses the cancel button; without one
// it does nothing, so that every answer is one of the buttons.
class ButtonDialog : public QDialog {
 public:
  // With CustomizeWindowHint only the hints named here apply, so the window asks for a title bar
  // but no close button.
  ButtonDialog() : QDialog(mainWindow()) { setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint); }

  QPushButton* cancelButton = nullptr;

  // QDialog brings Escape and close requests here. The base reject() is not called, because its
  // result 0 would become index -1 in the callers, which take 1 off the result. The click ends the
  // dialog with the cancel button's own number instead.
  void reject() override {
    if (cancelButton) cancelButton->click();
  }

  // The first visible main window, else the active window, which may be null; a ButtonDialog then
  // has no parent and centres on the primary screen.
  static QWidget* mainWindow() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
      if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
    return QApplication::activeWindow();
  }

  // Uses the dialog's current width and height, so it must run after the final size is set.
  void centre() {
    QRect area;
    if (QWidget* main = parentWidget()) {
      area = main->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
      area = screen->availableGeometry();
    }
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
  }
};

// One width for all buttons, taken from the widest caption as it appears on screen: 80 pixels of
// text gives 90, while 40 gives the minimum of 60.
int buttonWidthFor(const QFontMetrics& fm, const QStringList& captions) {
  int widest = 0;
  for (const QString& c : captions) widest = std::max(widest, fm.horizontalAdvance(withoutMnemonic(c)));
  return std::max(widest + 10, 60);
}

// Places the buttons in one centred row at top and answers the row's bottom.
int placeButtons(ButtonDialog& dialog, const QStringList& captions, int buttonWidth, int top, int defaultIndex,
                 int cancelIndex) {
  const int count = int(captions.size());
  // Each button takes its width plus a gap of 10. In a dialog 450 wide, two buttons of 90 take
  // 200, so they start at 125 and 225. The dialog must have its final width before this.
  const int left = (dialog.width() - count * (buttonWidth + 10)) / 2;
  int bottom = top;
  for (int i = 0; i < count; ++i) {
    auto* button = new QPushButton(captions[i], &dialog);
    button->setObjectName(QStringLiteral("Button%1").arg(i));
    // A style or font that needs more than the usual height gets it, and the returned bottom
    // follows the tallest button.
    const int height = std::max(kButtonHeight, button->sizeHint().height());
    button->setGeometry(left + i * (buttonWidth + 10), top, buttonWidth, height);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one that was not chosen as default. With defaultIndex -1 no button is the default.
    button->setAutoDefault(false);
    button->setDefault(i == defaultIndex);
    if (i == defaultIndex) button->setFocus();
    if (i == cancelIndex) dialog.cancelButton = button;
    // Numbering from 1 keeps 0 free for a dialog that ended without a button. The captured dialog
    // outlives the connection, since the button is its child.
    QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, i] { dialog.done(i + 1); });
    bottom = std::max(bottom, top + height);
  }
  return bottom;
}

QLabel* messageLabel(QDialog& dialog, const QString& text) {
  auto* label = new QLabel(&dialog);
  label->setObjectName(QStringLiteral("Message"));
  // The text may carry data from the database or another user; it is never read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QStyle::StandardPixmap iconOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_MessageBoxQuestion;
  }
}

// Goes by the stored signature, not by the number in the name, so gaps in the numbering do no
// harm.
bool isRemembered(const QString& registryKey, const QString& signature) {
  auto settings = userSettings();
  settings->beginGroup(groupOfKey(registryKey));
  const QStringList names = settings->childKeys();
  for (const QString& name : names)
    if (isHiddenMessageName(name) && settings->value(name).toString() == signature) return true;
  return false;
}

void remember(const QString& registryKey, const QString& signature) {
  auto settings = userSettings();
  settings->beginGroup(groupOfKey(registryKey));
  // Takes the first free number: with Msg1 and Msg3 present the new entry becomes Msg2.
  int n = 1;
  while (settings->contains(QStringLiteral("Msg%1").arg(n))) ++n;
  settings->setValue(QStringLiteral("Msg%1").arg(n), signature);
  settings->endGroup();
  settings->sync();
}

}  // namespace

// Signatures are stored and later compared as whole strings. Changing the order of the parts or
// the separator here would make all remembered messages appear again, as does a change to a
// message's own caption, text or buttons.
QString DialogSignature(const QString& caption, TMsgDlgType dlgType, const QString& text,
                        const QStringList& buttonCaptions, int defaultIndex, int cancelIndex) {
  QStringList parts{caption, QString::number(int(dlgType)), text};
  parts += buttonCaptions;
  parts << QString::number(defaultIndex) << QString::number(cancelIndex);
  return parts.join(u'#');
}

// Returns the index of the pressed button in buttonCaptions, or defaultIndex without showing
// anything when the user has hidden this message. With an empty registryKey nothing is looked up
// and no check box is offered.
int ShowDialogWithMemory(const QString& caption, TMsgDlgType dlgType, const QString& text, const QVariantList& args,
                         const QStringList& buttonCaptions, int defaultIndex, int cancelIndex,
                         const QString& registryKey) {
  // Built from the text before the arguments are put in, so hiding a message once hides it for
  // other arguments as well.
  const QString signature = DialogSignature(caption, dlgType, text, buttonCaptions, defaultIndex, cancelIndex);
  const bool withMemory = !groupOfKey(registryKey).isEmpty();
  if (withMemory && isRemembered(registryKey, signature)) return defaultIndex;

  const QString display = Format(text, args);

  ButtonDialog dialog;
  dialog.setWindowTitle(caption);
  // The width must stand before placeButtons, which centres the row by it. The height is
  // provisional until the buttons are placed.
  dialog.resize(kDialogWidth, 100);
  const QFontMetrics fm = dialog.fontMetrics();

  if (dlgType != mtCustom) {
    auto* image = new QLabel(&dialog);
    image->setObjectName(QStringLiteral("Image"));
    image->setGeometry(10, 10, 32, 32);
    image->setPixmap(dialog.style()->standardIcon(iconOf(dlgType), nullptr, &dialog).pixmap(32, 32));
  }

  const int buttonWidth = buttonWidthFor(fm, buttonCaptions);

  QLabel* label = messageLabel(dialog, display);
  label->setWordWrap(true);
  const int labelWidth = kDialogWidth - 60 - 20;
  const int textWidth = fm.horizontalAdvance(display);
  // An estimate with room to spare: the label is 370 wide, so a text of 800 pixels gets 800 / 370
  // + 2 = 4 lines, and one that fits gets 2.
  int labelHeight = textWidth > labelWidth ? (textWidth / labelWidth + 2) * fm.height() : 2 * fm.height();
  // Line breaks in the text need their room too.
  labelHeight = std::max(labelHeight, fm.boundingRect(QRect(0, 0, labelWidth, 0), Qt::TextWordWrap, display).height());
  label->setGeometry(60, 10, labelWidth, labelHeight);
  // QRect::bottom() is the last row inside the label, so 1 more is the first free one: top 10 and
  // height 60 give bottom 69 and below 70.
  int below = label->geometry().bottom() + 1;

  QCheckBox* checkBox = nullptr;
  if (withMemory) {
    checkBox = new QCheckBox(QStringLiteral("&Ikke vis denne meldingen igjen"), &dialog);
    checkBox->setObjectName(QStringLiteral("CheckBox"));
    const int boxWidth = std::max(fm.horizontalAdvance(withoutMnemonic(checkBox->text())) + 20,
                                  checkBox->sizeHint().width());
    checkBox->setGeometry(10, below + 15, boxWidth, checkBox->sizeHint().height());
    below = checkBox->geometry().bottom() + 1;
  }

  const int buttonsBottom = placeButtons(dialog, buttonCaptions, buttonWidth, below + 10, defaultIndex, cancelIndex);
  dialog.setFixedSize(kDialogWidth, buttonsBottom + 10);
  dialog.centre();

  // Undoes the numbering from 1. A responder that leaves the dialog unanswered gives -1.
  const int result = ExecModalDialog(dialog) - 1;

  // Remembered whatever button was pressed: the next time the default answer is taken.
  if (checkBox && checkBox->isChecked()) remember(registryKey, signature);
  return result;
}

// The plain variant: no icon, no memory and no default button, with a width that follows the
// buttons. Returns the pressed button's index, or -1 when a responder gives no answer.
int ShowButtonDialog(const QString& caption, const QString& text, const QStringList& buttonCaptions, int cancelIndex) {
  ButtonDialog dialog;
  dialog.setWindowTitle(caption);
  const QFontMetrics fm = dialog.fontMetrics();
  const int buttonWidth = buttonWidthFor(fm, buttonCaptions);
  const int count = int(buttonCaptions.size());
  // Three buttons of 90 need 3 * 90 + 2 * 10 = 290, which makes the dialog 310 wide; a single
  // narrow button gets the minimum of 200.
  const int rowWidth = count * buttonWidth + std::max(0, count - 1) * 10;
  const int width = std::max(rowWidth + 20, 200);
  dialog.resize(width, 100);

  QLabel* label = messageLabel(dialog, text);
  const int labelWidth = width - 20;
  const int textWidth = fm.horizontalAdvance(text);
  int labelHeight;
  // Only a text too wide for one line is wrapped, and it stays left-aligned; a shorter one is
  // centred above the buttons.
  if (textWidth > labelWidth) {
    label->setWordWrap(true);
    labelHeight = (textWidth / labelWidth + 3) * fm.height();
  } else {
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    labelHeight = fm.height();
  }
  labelHeight = std::max(labelHeight, fm.boundingRect(QRect(0, 0, labelWidth, 0), Qt::TextWordWrap, text).height());
  label->setGeometry(10, 10, labelWidth, labelHeight);

  const int buttonsBottom = placeButtons(dialog, buttonCaptions, buttonWidth, label->geometry().bottom() + 1 + 10, -1,
                                         cancelIndex);
  dialog.setFixedSize(width, buttonsBottom + 10);
  dialog.centre();
  return ExecModalDialog(dialog) - 1;
}

void ClearDialogMemory(const QString& registryKey) {
  const QString group = groupOfKey(registryKey);
  // An empty key would name every setting of the user.
  if (group.isEmpty()) return;
  auto settings = userSettings();
  settings->beginGroup(group);
  const QStringList names = settings->childKeys();
  // The names are checked before anything is removed, so a single one of another form throws and
  // leaves the group as it was. This guards against a key that points at other settings.
  for (const QString& name : names)
    if (!isHiddenMessageName(name)) throw Exception(Format(QStringLiteral("Ukjent registernøkkel [%s]"), {name}));
  // The group must be closed first: remove() takes its path relative to the open group and would
  // otherwise look for the group inside itself.
  settings->endGroup();
  settings->remove(group);
  settings->sync();
}

bool ConfirmYesNoCancel(const QString& text) {
  const QString title = QGuiApplication::applicationDisplayName();
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                  ButtonDialog::mainWindow());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::Cancel);
  const int answer = ExecModalDialog(box);
  if (answer == QMessageBox::Yes) return true;
  if (answer == QMessageBox::No) return false;
  // Reached by Cancel, by Escape, which is bound to Cancel, and by a responder that gives neither
  // Yes nor No. Callers must be ready for the exception.
  RaiseAbort();
}

// ---- The foundation's user interface ---------------------------------------------------------------

namespace {

void presentInBox(TL1MessageKind kind, const QString& caption, const QString& text) {
  // A console program may load this library too: without the widgets' application, the log.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !IsGuiThread()) {
    // The text is passed as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    qWarning("%s", qUtf8Printable(text));
    return;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QWidget* parent = QApplication::activeWindow();
  switch (kind) {
    case TL1MessageKind::Plain: break;
    case TL1MessageKind::Information: icon = QMessageBox::Information; break;
    case TL1MessageKind::Warning: icon = QMessageBox::Warning; break;
    case TL1MessageKind::Error:
      icon = QMessageBox::Critical;
      // An error belongs to the main window when one is visible; the other kinds stay with the
      // window the user is in.
      parent = ButtonDialog::mainWindow();
      break;
  }
  QString title = caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
  if (title.isEmpty()) title = QStringLiteral("OXA");
  QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
  // Messages may quote data from the database; never read them as markup.
  box.setTextFormat(Qt::PlainText);
  ExecModalDialog(box);
}

// The server ended the connection: the user may log on again and go on where he was.
void askToLogOnAgain(const QString& text) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    qWarning("%s", qUtf8Printable(text));
    return;
  }
  QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                  text + QStringLiteral("\n\nVil du logge på igjen?"), QMessageBox::Yes | QMessageBox::No,
                  ButtonDialog::mainWindow());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  // No, or a closed box, returns without trying to reconnect.
  if (ExecModalDialog(box) != QMessageBox::Yes) return;
  try {
    db::Session::reconnectLostSessions();
  } catch (const db::DbError& again) {
    // A failed attempt is reported once and the question is not repeated. Exceptions other than
    // DbError pass on to the caller.
    QMessageBox failed(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                       QStringLiteral("Klarte ikke logge på igjen: ") + again.message(), QMessageBox::Ok,
                       ButtonDialog::mainWindow());
    failed.setTextFormat(Qt::PlainText);
    ExecModalDialog(failed);
  }
}

}  // namespace

// Registered as a startup function, this also runs under a plain QCoreApplication, which is why
// both handlers look for a QApplication before they make a box.
void InitFoundationGUI() {
  SetMessagePresenter(presentInBox);
  SetConnectionLostHandler(askToLogOnAgain);
  InitDBServicesDialogs();
}

// Every program that loads this library gets its dialogs as soon as its application object exists
// (at once, when it exists already).
Q_COREAPP_STARTUP_FUNCTION(InitFoundationGUI)

}  // namespace oxa
