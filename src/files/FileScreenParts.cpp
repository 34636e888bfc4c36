/*
 * Builds the widgets and dialogs that file screens share, and ties those dialogs to a
 * FileScreenModel. Control runs in two directions: runFolderAction, renameWithPrompt and
 * deleteWithConfirmation ask the person first and then call the model, while connectAlerts turns
 * the model's signals into dialogs on the screen. Dialog callbacks run later, when the model may
 * be gone, so they hold it through a QPointer and test it before use. A downloaded copy passes
 * from exportReady to presentExportPicker, and from there either to saveCopy or to removal.
 */
#include "FileScreenParts.h"

#include "DocumentPicker.h"
#include "FileScreenModel.h"
#include "FileTree.h"
#include "TempCopy.h"

#include "platform/Catalog.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/DesktopFileDialog.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/Icons.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/TextPrompt.h"
#include "service/EnvironmentFile.h"

#include <QEvent>
#include <QFileDialog>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace brevanto::fileScreenParts {

// The view is returned without a parent, so the caller must place it in a layout or own it. Equal
// stretches above and below the content keep it vertically centred.
QWidget *stateView(const QString &symbol, int symbolSize, const QColor &symbolColor, const QString &title,
                   int titleSize, const QString &message, const QString &buttonTitle, std::function<void()> onButton,
                   QLabel **messageLabel)
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(40, 0, 40, 0);
    layout->setSpacing(14);
    layout->addStretch(1);
    layout->addWidget(new IconView(symbol, symbolSize, symbolColor), 0, Qt::AlignHCenter);
    auto *titleLabel = new QLabel(title);
    // Left to itself, QLabel guesses the format, and a text that looks like tags would be rendered
    // as markup instead of shown as written.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(Fonts::system(titleSize, QFont::Medium));
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(StyleSheet::css(AppTheme::textPrimary())));
    layout->addWidget(titleLabel, 0, Qt::AlignHCenter);
    auto *messageText = new QLabel(message);
    messageText->setTextFormat(Qt::PlainText);
    messageText->setWordWrap(true);
    messageText->setAlignment(Qt::AlignHCenter);
    messageText->setFont(Fonts::system(14));
    messageText->setStyleSheet(QStringLiteral("color: %1;").arg(StyleSheet::css(AppTheme::textSecondary())));
    // The full width, so a long message wraps into lines instead of being cut; its lines stay centred.
    layout->addWidget(messageText);
    // Lets the caller change the message later. The label belongs to the view, so the pointer must
    // not be used after the view is destroyed.
    if (messageLabel)
        *messageLabel = messageText;
    // With an empty button title there is no button, and onButton is never called.
    if (!buttonTitle.isEmpty()) {
        layout->addSpacing(8);
        auto *button = new CapsuleButton(buttonTitle, CapsuleButton::Style::Accent);
        button->setFont(Fonts::system(15, QFont::Medium));
        button->setVerticalPadding(10);
        // An empty std::function throws when called, hence the test: a button without a handler
        // simply does nothing.
        QObject::connect(button, &QAbstractButton::clicked, view, [onButton] {
            if (onButton)
                onButton();
        });
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    return view;
}

// The parent must not be null, since it is dereferenced here. The outline starts hidden at the
// parent's full size and is shown by its user.
DropOutline::DropOutline(QWidget *parent)
    : QWidget(parent)
{
    // The outline covers the whole parent, so without this it would swallow the clicks meant for
    // the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();
}

// Follows the parent's size, as no layout manages the outline. Returning false lets the parent
// still handle its own events.
bool DropOutline::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void DropOutline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPen pen(AppTheme::accent(), 3);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // A pen is centred on its path, so half of its 3 pixels would fall outside the widget and be
    // clipped. In a widget 100 wide the path runs from 1.5 to 98.5, and the strokes cover 0 to 3
    // and 97 to 100.
    painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

// Once context is destroyed, the action no longer calls onTrigger, so captured pointers need only
// live as long as context.
QAction *addMenuItem(QMenu *menu, const QString &title, const QString &symbol, QObject *context,
                     std::function<void()> onTrigger)
{
    return menu->addAction(Icons::icon(symbol, AppTheme::textPrimary(), 16), title, context, std::move(onTrigger));
}

void confirmDelete(QWidget *parent, const EnvironmentFile &file, std::function<void()> onDelete)
{
    AlertDialog::confirmation(parent, L("files_delete_title", {FileTree::fileName(file.path)}),
                              L("files_delete_message"),
                              {AlertAction{L("files_delete"), AlertAction::Role::Destructive, std::move(onDelete)},
                               AlertAction{L("files_cancel"), AlertAction::Role::Cancel}});
}

void confirmBulkDelete(QWidget *parent, qsizetype count, std::function<void()> onDelete)
{
    // One item has a text of its own without a number; any other count, such as 5, is put into the
    // plural title.
    const QString title = count == 1 ? L("files_delete_one_item_title") : L("files_delete_items_title", {qint64(count)});
    AlertDialog::confirmation(parent, title, L("files_delete_message"),
                              {AlertAction{L("files_delete"), AlertAction::Role::Destructive, std::move(onDelete)},
                               AlertAction{L("files_cancel"), AlertAction::Role::Cancel}});
}

void promptRename(QWidget *parent, const EnvironmentFile &file, std::function<void(const QString &)> onRename)
{
    const QString name = FileTree::fileName(file.path);
    TextPrompt::present(parent, L("files_rename"), L("files_rename_message", {name}), L("files_name_placeholder"), name,
                        {TextPrompt::Action{L("files_cancel"), TextPrompt::Action::Role::Cancel},
                         TextPrompt::Action{L("files_rename"), TextPrompt::Action::Role::Default, std::move(onRename)}});
}

void promptNewFolder(QWidget *parent, std::function<void(const QString &)> onCreate)
{
    TextPrompt *prompt = TextPrompt::present(
        parent, L("files_new_folder"), L("files_new_folder_message"), L("files_folder_name_placeholder"), QString(),
        {TextPrompt::Action{L("files_cancel"), TextPrompt::Action::Role::Cancel},
         TextPrompt::Action{L("files_create"), TextPrompt::Action::Role::Default, std::move(onCreate)}});
    // "Create" stays off while the name is only spaces.
    const QString create = L("files_create");
    // The button is recognised by its caption, so this must stay the same catalog text as the
    // action above, or nothing is disabled.
    auto update = [prompt, create] {
        for (QPushButton *button : prompt->findChildren<QPushButton *>()) {
            if (button->text() == create)
                button->setEnabled(!prompt->field()->text().trimmed().isEmpty());
        }
    };
    QObject::connect(prompt->field(), &QLineEdit::textChanged, prompt, update);
    // The field starts empty and textChanged has not fired yet, so the first state has to be set
    // by hand.
    update();
}

void showError(QWidget *parent, const QString &message)
{
    AlertDialog::alert(parent, L("files_error_title"), message);
}

void presentExportPicker(QWidget *parent, const QString &localPath, const QString &suggestedName,
                         std::function<void(const QString &target)> save)
{
    QFileDialog *dialog = DesktopFileDialog::make(parent, QFileDialog::AcceptSave);
    dialog->selectFile(suggestedName);
    // Shared between both handlers, which run after this function has returned. It must be set
    // before finished is handled, or the copy would be deleted while save still needs it.
    auto chosen = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen, save](const QString &target) {
        *chosen = true;
        // From here on the copy is the business of save, which has to remove it when done.
        save(target);
    });
    // Cancelled, the private copy has served.
    QObject::connect(dialog, &QDialog::finished, dialog, [chosen, localPath] {
        if (!*chosen)
            TempCopy::remove(localPath);
    });
    dialog->open();
}

// The file name is taken now and the model is watched, so the returned function can be called at
// any later time; with the screen gone, the failure is dropped silently.
std::function<void(const QString &why)> copyOutFailure(FileScreenModel *model, const QString &path)
{
    return [screen = QPointer<FileScreenModel>(model), name = FileTree::fileName(path)](const QString &why) {
        if (screen)
            screen->reportFailure(QStringLiteral("failed_to_copy_out_error"), {name, why});
    };
}

void presentPhotoPicker(QWidget *parent, std::function<void(const QUrl &)> onPicked)
{
    PhotoPickerForAttachment::present(parent, std::move(onPicked));
}

// An unknown action does nothing. The tasks returned by the model are not awaited: a QCoro task
// starts at the call and runs on after its handle is dropped.
void runFolderAction(QWidget *parent, FileScreenModel &model, const QString &action)
{
    QPointer<FileScreenModel> alive(&model);
    if (action == QLatin1String("newFolder")) {
        promptNewFolder(parent, [alive](const QString &name) {
            if (alive)
                alive->createFolder(name);
        });
    } else if (action == QLatin1String("uploadFile")) {
        DocumentPicker::present(parent, [alive](const QUrl &url) {
            if (alive)
                alive->uploadPickedFile(url);
        });
    } else if (action == QLatin1String("uploadPhoto")) {
        presentPhotoPicker(parent, [alive](const QUrl &url) {
            if (alive)
                alive->uploadPhoto(url);
        });
    }
}

// The entry is captured by value, because the listing it came from may be reloaded while the
// prompt is open.
void renameWithPrompt(QWidget *parent, FileScreenModel &model, const EnvironmentFile &file)
{
    promptRename(parent, file, [alive = QPointer<FileScreenModel>(&model), file](const QString &name) {
        if (alive)
            alive->renameFile(file, name);
    });
}

void deleteWithConfirmation(QWidget *parent, FileScreenModel &model, const EnvironmentFile &file)
{
    confirmDelete(parent, file, [alive = QPointer<FileScreenModel>(&model), file] {
        if (alive)
            alive->deleteFile(file);
    });
}

void addRefreshShortcuts(QWidget *page, std::function<void()> onRefresh)
{
    for (const QKeySequence &key : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto *shortcut = new QShortcut(key, page);
        // The keys work only while the focus is in this page or one of its children, so other
        // pages can bind the same keys without ambiguity.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, page, onRefresh);
    }
}

void askAboutTakenNames(QWidget *parent, NameQuestion *question)
{
    QPointer<NameQuestion> asked(question);
    // Makes one handler per choice. After a button has answered, the queued cancel below still
    // follows, so this relies on the question keeping its first answer.
    const auto answer = [asked](NameQuestion::Choice choice) {
        return [asked, choice] {
            if (asked)
                asked->answer(choice);
        };
    };
    QMessageBox *box = AlertDialog::confirmation(
        parent, question->title(), question->message(),
        {{L("files_replace"), AlertAction::Role::Destructive, answer(NameQuestion::Choice::replace)},
         {L("files_keep_both"), AlertAction::Role::Preferred, answer(NameQuestion::Choice::keepBoth)},
         {L("files_cancel"), AlertAction::Role::Cancel, answer(NameQuestion::Choice::cancel)}});
    // However the box goes (its screen closing), an unanswered question writes nothing. Heard on
    // the next turn: a button's own answer comes after the box has closed.
    QObject::connect(box, &QDialog::finished, question, answer(NameQuestion::Choice::cancel), Qt::QueuedConnection);
}

// Call this once for each pair of model and screen, since a second call would show every dialog
// twice. The screen is the context of the connections, so they end with it.
void connectAlerts(FileScreenModel &model, QWidget *screen)
{
    QObject::connect(&model, &FileScreenModel::errorRaised, screen,
                     [screen](const QString &message) { showError(screen, message); });
    QObject::connect(&model, &FileScreenModel::replaceAsked, screen,
                     [screen](NameQuestion *question) { askAboutTakenNames(screen, question); });
    // The reference to the model is used only while its signal is being emitted; the inner handler
    // keeps a QPointer. If the model is gone when a target is chosen, nothing is written there and
    // the copy is removed, as nobody else would do it.
    QObject::connect(&model, &FileScreenModel::exportReady, screen, [screen, &model](const QString &path, const QString &name) {
        presentExportPicker(screen, path, name, [model = QPointer<FileScreenModel>(&model), path](const QString &target) {
            if (model)
                model->saveCopy(path, target);
            else
                TempCopy::remove(path);
        });
    });
}

} // namespace brevanto::fileScreenParts
