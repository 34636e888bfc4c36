/*
 * Builds the sheet's body from the model's content(), and builds it anew on each changed(). The
 * constructor makes the frame and its column once; rebuild() then replaces m_body and refills
 * m_rows and m_rowIds, which run in step so that takeKeyboard() can turn the selected id into a
 * row. A click hands the id to the model first and then runs the dismiss callback.
 */
#include "PickerSheet.h"

#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/ReadStateView.h"
#include "platform/ui/SheetParts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brevanto {

using namespace Qt::StringLiterals;

namespace {

QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Keeps Qt from detecting rich text, so a badge such as "<b>x</b>" shows those very
    // characters.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// A name (or a detail from data) on one line, ending in "…" where the row ends.
QLabel *oneLine(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new OneLineLabel(parent);
    label->setFont(font);
    label->setText(text);
    return label;
}

} // namespace

PickerSheet::PickerSheet(PickerModel &model, Texts texts, std::function<void()> dismiss, QWidget *parent)
    : Screen(parent)
    , m_model(&model)
    , m_texts(std::move(texts))
    , m_dismiss(std::move(dismiss))
{
    // Without hasDone the frame gets an empty function; m_dismiss itself still serves the row
    // clicks. m_column must be set before the first rebuild(), which adds the body to it.
    m_column = SheetParts::frame(this, m_texts.title, m_texts.hasDone ? m_dismiss : std::function<void()>());
    connect(&model, &PickerModel::changed, this, &PickerSheet::rebuild);
    rebuild();
}

void PickerSheet::rebuild()
{
    // A QPointer turns null once the model is destroyed; the body drawn last then stays.
    if (!m_model)
        return;
    // The list drawn anew while the keyboard is in it (the items came in): it goes to the new one.
    const QWidget *focus = QApplication::focusWidget();
    // The sheet itself counts too: an earlier rebuild() may have parked the focus there, and a
    // second change before its queued call runs must still hand it on.
    const bool keyboardInList = isOnScreen() && focus && (focus == this || (m_body && m_body->isAncestorOf(focus)));
    if (keyboardInList)
        setFocus(Qt::OtherFocusReason);
    m_rows.clear();
    m_rowIds.clear();
    m_readState = nullptr;
    if (m_body) {
        m_column->removeWidget(m_body);
        // A rebuild can start inside a row's own click, when a slot of chosen() changes the model,
        // so the old button has to outlive that handler.
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_column->addWidget(m_body, 1);

    m_shown = m_model->content();
    switch (m_shown) {
    // The states without rows return before the queued call below: focus parked on the sheet stays
    // there until a later rebuild() lists items.
    case PickerModel::Content::loading:
        SheetParts::centredState(column, {}, m_texts.loading, true);
        return;
    case PickerModel::Content::notRead:
        m_readState = new ReadStateView(ReadStateView::Look::panel, m_body);
        m_readState->setTexts(m_texts.loading, m_texts.notRead);
        m_readState->setState(m_model->readState());
        column->addWidget(m_readState, 1);
        return;
    case PickerModel::Content::empty:
        SheetParts::centredState(column, m_texts.emptySymbol, m_texts.empty, false);
        if (!m_texts.emptyHint.isEmpty()) {
            auto *hint = new QLabel(m_texts.emptyHint, m_body);
            hint->setWordWrap(true);
            hint->setAlignment(Qt::AlignCenter);
            hint->setFont(Fonts::system(14));
            hint->setProperty("textRole", u"secondary"_s);
            hint->setContentsMargins(32, 0, 32, 0);
            // Goes in before the column's last item: with four items the hint takes index 3 and
            // the fourth moves to 4.
            column->insertWidget(column->count() - 1, hint);
        }
        return;
    case PickerModel::Content::list:
        break;
    }
    // Items outrank the read state in content(), so a failed read can still end up here; the line
    // look reports it above the rows.
    if (m_model->readState().isNotRead()) {
        m_readState = new ReadStateView(ReadStateView::Look::line, m_body);
        m_readState->setTexts(m_texts.loading, m_texts.notRead);
        m_readState->setState(m_model->readState());
        m_readState->setContentsMargins(16, 8, 16, 8);
        column->addWidget(m_readState);
    }
    auto *list = SheetParts::list(column);
    for (const PickerItem &item : m_model->items()) {
        auto *row = SheetParts::row(list, item.title);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        if (!item.symbol.isEmpty())
            line->addWidget(new IconView(item.symbol, 18, AppTheme::accent(), row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(m_texts.detailBelow ? 2 : 4);
        texts->addWidget(oneLine(item.title, Fonts::system(17, QFont::Medium), row));
        if (m_texts.detailBelow) {
            if (!item.detail.isEmpty()) {
                QLabel *detail = oneLine(item.detail, Fonts::system(13), row);
                detail->setProperty("textRole", u"secondary"_s);
                texts->addWidget(detail);
            }
        } else {
            auto *details = new QHBoxLayout;
            details->setSpacing(8);
            if (!item.badge.isEmpty()) {
                QLabel *badge = plainLabel(item.badge, Fonts::system(12, QFont::Medium), row);
                badge->setProperty("surface", u"accentBadge"_s);
                badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                details->addWidget(badge);
            }
            if (!item.detail.isEmpty()) {
                QLabel *detail = oneLine(item.detail, Fonts::system(13), row);
                detail->setProperty("textRole", u"tertiary"_s);
                details->addWidget(detail, 1);
            } else {
                // With no detail to take the spare width, the stretch takes it and the badge keeps
                // to its side.
                details->addStretch();
            }
            texts->addLayout(details);
        }
        line->addLayout(texts, 1);
        // An empty selectedId equals no string, not even an empty id, so no row is checked when
        // nothing is selected.
        if (m_model->selectedId() == item.id)
            line->addWidget(new IconView(u"checkmark"_s, 16, AppTheme::accent(), row));
        // The handler needs a copy: item refers into the model's list, which may be replaced long
        // before the click.
        const QString id = item.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            if (m_model)
                m_model->choose(id);
            if (m_dismiss)
                m_dismiss();
        });
        m_rows.append(row);
        m_rowIds.append(item.id);
    }
    // Queued, so it runs once control is back in the event loop. By then the focus may have moved
    // elsewhere or the sheet may be off screen, and the inner check leaves things alone in both
    // cases.
    if (keyboardInList)
        QMetaObject::invokeMethod(this, [this] {
            if (isOnScreen() && QApplication::focusWidget() == this)
                takeKeyboard();
        }, Qt::QueuedConnection);
}

void PickerSheet::onAppear()
{
    takeKeyboard();
}

void PickerSheet::takeKeyboard()
{
    // With row ids a, b, c and c selected this gives 2; no model, no selection or an id that is
    // not listed gives -1.
    const qsizetype chosen = m_model && m_model->selectedId() ? m_rowIds.indexOf(*m_model->selectedId()) : -1;
    // A listed selection takes the focus from wherever it is. The first row takes it only from the
    // sheet itself, so focus on another control stays put.
    if (chosen >= 0)
        m_rows.at(chosen)->setFocus(Qt::OtherFocusReason);
    else if (QApplication::focusWidget() == this && !m_rows.isEmpty())
        m_rows.first()->setFocus(Qt::OtherFocusReason);
}

} // namespace brevanto
