/*
 * Gives the application its look in two forms built from the same theme colours: a Qt style sheet
 * and a palette. application() fills the colours into a template by name, and install() sets the
 * style, the palette and the sheet on the application, in that order. Widgets opt into a variant
 * through dynamic properties such as surface, textRole, fieldStyle and kit, which the selectors
 * match. The colours are read at the time of the call, so a later change of theme shows only once
 * a new sheet and palette are set.
 */
#include "StyleSheet.h"

#include "AppStyle.h"
#include "PlainToolTips.h"

#include "AppTheme.h"

#include <QApplication>
#include <QPalette>

namespace brevanto {

// Writes the colour as #AARRGGBB, with the alpha first, which is the order Qt's style sheets read
// and not the one of CSS on the web. An opaque colour starts with #ff. Dropping the alpha here
// would turn the faint accent into the full one.
QString StyleSheet::css(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

// Returns the whole sheet as text and changes nothing in the application. To add a colour, give it
// a %name in the template and a matching replace() below; a name without one would reach Qt's
// parser as it stands.
QString StyleSheet::application()
{
    const QString bg = css(AppTheme::background());
    const QString card = css(AppTheme::card());
    const QString elevated = css(AppTheme::elevated());
    const QString divider = css(AppTheme::divider());
    const QString accent = css(AppTheme::accent());
    // A copy of the accent at a fifth of full opacity: 0.2 of 255 is 51, so its text starts with
    // #33. It lies behind the accentBadge label, whose words are in the full accent.
    QColor faint = AppTheme::accent();
    faint.setAlphaF(0.2f);
    const QString accentFaint = css(faint);
    const QString primary = css(AppTheme::textPrimary());
    const QString secondary = css(AppTheme::textSecondary());
    const QString tertiary = css(AppTheme::textTertiary());

    // At equal weight the later rule wins, and a selector with more properties and states, or with
    // an id, outweighs a plainer one. So the disabled buttons repeat the longer selectors:
    // [destructive="true"]:default counts two and would beat :disabled with one, while
    // [destructive="true"]:default:disabled counts three and wins. The windowToolbar rules carry
    // an id and override the kit rules for the same property. Line edits have a transparent 1px
    // border at rest, so the focus border changes the colour without moving the text. Qt matches
    // properties when it polishes a widget, so one changed later needs a new polish.
    QString sheet = QStringLiteral(R"(
QWidget { color: %primary; }
QMainWindow, QDialog, QMessageBox { background: %bg; }
QWidget[surface="background"] { background: %bg; }
QWidget[surface="card"] { background: %card; border-radius: 12px; }
QWidget[surface="elevated"] { background: %elevated; border-radius: 12px; }
QLabel { background: transparent; }
QLabel[textRole="primary"] { color: %primary; }
QLabel[textRole="secondary"] { color: %secondary; }
QLabel[textRole="tertiary"] { color: %tertiary; }
QLabel[textRole="accent"] { color: %accent; }
QLabel[textRole="placeholder"] { color: rgba(255, 255, 255, 89); }
QLineEdit, QTextEdit, QPlainTextEdit {
    background: %elevated; color: %primary; border: none; border-radius: 12px; padding: 16px;
    selection-background-color: %accent;
}
QLineEdit { border: 1px solid transparent; }
QLineEdit:focus { border: 1px solid %accent; }
QLineEdit[fieldStyle="form"] { background: %card; border: 1px solid %divider; }
QLineEdit[fieldStyle="form"]:focus { border: 1px solid %accent; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { color: %tertiary; }
QFrame[frameShape="4"], QFrame[frameShape="5"] { color: %divider; background: %divider; border: none; max-height: 1px; }
QScrollArea, QAbstractScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
QScrollBar::handle:vertical { background: %elevated; border-radius: 3px; min-height: 24px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }
QScrollBar::handle:horizontal { background: %elevated; border-radius: 3px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QMenu { background: %card; border: 1px solid %divider; border-radius: 8px; padding: 4px; }
QMenu::item { padding: 6px 16px; border-radius: 6px; }
QMenu::item:selected { background: %elevated; }
QMenu::separator { height: 1px; background: %divider; margin: 4px 8px; }
QToolTip { background: %card; color: %primary; border: 1px solid %divider; }
QWidget#overlay > QMessageBox, QWidget#overlay > QDialog[kit="prompt"] { background: %card; }
QMessageBox QLabel { color: %primary; }
QMessageBox QLabel#qt_msgbox_label { font-weight: 600; }
QMessageBox QLabel#qt_msgbox_informativelabel { color: %secondary; }
QMessageBox QPushButton, QDialogButtonBox QPushButton {
    background: %elevated; color: %primary; border: none; border-radius: 8px; padding: 6px 16px; min-width: 64px;
}
QMessageBox QPushButton:default, QDialogButtonBox QPushButton:default { background: %accent; }
QMessageBox QPushButton[destructive="true"], QPushButton[destructive="true"] { color: #FF453A; }
QMessageBox QPushButton[destructive="true"]:default, QDialogButtonBox QPushButton[destructive="true"]:default { background: #FF453A; color: white; }
QMessageBox QPushButton:disabled, QDialogButtonBox QPushButton:disabled, QMessageBox QPushButton:default:disabled,
QDialogButtonBox QPushButton:default:disabled, QMessageBox QPushButton[destructive="true"]:default:disabled,
QDialogButtonBox QPushButton[destructive="true"]:default:disabled { background: %elevated; color: %tertiary; }
QCheckBox, QRadioButton { color: %primary; }
QComboBox { background: %elevated; border: none; border-radius: 8px; padding: 6px 10px; }
QComboBox QAbstractItemView { background: %card; selection-background-color: %elevated; }
QListView, QTreeView, QTableView { background: transparent; border: none; }
QListView::item:selected, QTreeView::item:selected { background: %elevated; color: %primary; }
QProgressBar { background: %elevated; border: none; border-radius: 3px; max-height: 6px; }
QProgressBar::chunk { background: %accent; border-radius: 3px; }
QFrame[kit="banner"] { background: %card; border: 1px solid %divider; border-radius: 12px; }
QToolBar#windowToolbar { background: %bg; border: none; border-bottom: 1px solid %divider; padding: 4px 8px; spacing: 6px; }
QToolButton[kit="menuButton"]::menu-indicator { image: none; width: 0px; }
QToolButton[kit="accentText"] { color: %accent; background: transparent; border: none; }
QLineEdit[fieldStyle="card"], QPlainTextEdit[fieldStyle="card"] { background: %card; border: 1px solid transparent; border-radius: 12px; padding: 13px; }
QLineEdit[fieldStyle="row"], QPlainTextEdit[fieldStyle="row"] { background: rgba(255, 255, 255, 10); border: 1px solid rgba(255, 255, 255, 20); border-radius: 8px; padding: 9px; }
QLineEdit[fieldStyle="rowMuted"], QPlainTextEdit[fieldStyle="rowMuted"] { background: #1A1A1A; border: 1px solid rgba(255, 255, 255, 12); border-radius: 8px; padding: 9px; }
QLineEdit[fieldStyle="card"]:focus, QPlainTextEdit[fieldStyle="card"]:focus, QLineEdit[fieldStyle="row"]:focus,
QPlainTextEdit[fieldStyle="row"]:focus, QLineEdit[fieldStyle="rowMuted"]:focus, QPlainTextEdit[fieldStyle="rowMuted"]:focus {
    border: 1px solid %accent;
}
QLabel[surface="accentBadge"] { background: %accentFaint; color: %accent; border-radius: 8px; padding: 2px 8px; }
QWidget[surface="inset"] { background: rgba(36, 36, 36, 128); border: 1px solid rgba(255, 255, 255, 20); border-radius: 10px; }
QWidget[surface="codeBlock"] { background: #1A1A1A; border-radius: 8px; }
QToolButton[kit="picker"] { color: %secondary; background: transparent; border: none; padding: 4px 6px; }
QToolButton[kit="picker"]:hover { color: %primary; }
QToolButton[kit="picker"]::menu-indicator { image: none; width: 0px; }
QToolButton[kit="addButton"] { color: %accent; background: transparent; border: none; padding: 4px 0px; }
QToolButton[kit="addButton"]:hover { color: #4DA6FF; }
QToolButton[kit="iconButton"] { background: transparent; border: none; padding: 2px; }
QToolButton[kit="sectionHeader"] { background: transparent; border: none; text-align: left; }
QToolBar#windowToolbar QToolButton { background: transparent; border: none; border-radius: 6px; padding: 4px; color: %primary; }
QToolBar#windowToolbar QToolButton:hover { background: %elevated; }
QToolBar#windowToolbar QToolButton:focus, QToolButton[kit="menuButton"]:focus, QToolButton[kit="picker"]:focus,
QToolButton[kit="accentText"]:focus, QToolButton[kit="addButton"]:focus, QToolButton[kit="iconButton"]:focus {
    border: 1px solid %accent; border-radius: 6px;
}
QToolBar#windowToolbar QToolButton[bordered="true"] { background: %elevated; padding: 5px; }
QToolBar#windowToolbar QLineEdit { padding: 3px 7px; border: 1px solid transparent; border-radius: 8px; }
QToolBar#windowToolbar QLineEdit:focus { border: 1px solid %accent; }
QToolBar#windowToolbar QPushButton[toolbarRole] { background: transparent; border: none; padding: 0 8px; }
QToolBar#windowToolbar QPushButton[toolbarRole="cancel"] { color: %secondary; }
QToolBar#windowToolbar QPushButton[toolbarRole="cancel"]:disabled { color: %tertiary; }
QToolBar#windowToolbar QPushButton[toolbarRole="save"] { color: %accent; }
QToolBar#windowToolbar QPushButton[toolbarRole="save"]:disabled { color: %tertiary; }
)");
    // The order matters where one name begins another: %accentFaint has to go before %accent, or
    // "%accentFaint" would become the accent's hex text followed by "Faint", which is no colour.
    // No other name here is the start of another, so the rest could go in any order. The values
    // put in hold only # and hex digits, so a later replace() can't match inside an earlier
    // result.
    sheet.replace(QLatin1String("%primary"), primary)
        .replace(QLatin1String("%secondary"), secondary)
        .replace(QLatin1String("%tertiary"), tertiary)
        .replace(QLatin1String("%accentFaint"), accentFaint)
        .replace(QLatin1String("%accent"), accent)
        .replace(QLatin1String("%bg"), bg)
        .replace(QLatin1String("%card"), card)
        .replace(QLatin1String("%elevated"), elevated)
        .replace(QLatin1String("%divider"), divider);
    return sheet;
}

// Meant to run on the application object once it exists. The style comes first because changing
// the application's style can put the palette back to its defaults, which would undo the colours
// set below. The application takes ownership of the AppStyle.
void StyleSheet::install(QApplication &app)
{
    // Fusion draws the same on every desktop, so the palette below is all that decides the look.
    app.setStyle(new AppStyle);
    // The palette serves what the sheet has no rule for, such as the colour of links in rich text,
    // and code that paints with palette colours. setColor() without a colour group writes the
    // active, inactive and disabled groups alike, so these roles don't grey out a disabled widget;
    // the :disabled rules of the sheet do that where they exist.
    QPalette palette;
    palette.setColor(QPalette::Window, AppTheme::background());
    palette.setColor(QPalette::Base, AppTheme::elevated());
    palette.setColor(QPalette::AlternateBase, AppTheme::card());
    palette.setColor(QPalette::Button, AppTheme::elevated());
    palette.setColor(QPalette::WindowText, AppTheme::textPrimary());
    palette.setColor(QPalette::Text, AppTheme::textPrimary());
    palette.setColor(QPalette::ButtonText, AppTheme::textPrimary());
    palette.setColor(QPalette::PlaceholderText, AppTheme::textTertiary());
    palette.setColor(QPalette::Highlight, AppTheme::accent());
    palette.setColor(QPalette::HighlightedText, AppTheme::textPrimary());
    palette.setColor(QPalette::Link, AppTheme::accent());
    palette.setColor(QPalette::ToolTipBase, AppTheme::card());
    palette.setColor(QPalette::ToolTipText, AppTheme::textPrimary());
    app.setPalette(palette);
    // With a sheet set, Qt puts its own style in front of the AppStyle and passes on to it what
    // the rules leave alone. Setting the sheet polishes the existing widgets again, which costs
    // least before any windows are built.
    app.setStyleSheet(application());
    PlainToolTips::install(app);
}

} // namespace brevanto
