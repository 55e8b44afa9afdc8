/*
 * Measures and draws the text in one shared rectangle, so the shortened string fits where it is
 * painted.
 */
#include "ui/elided_label.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace nodaria {

namespace {

QRect TextRoom(const QLabel& label) {
    const int m = label.margin();
    // QLabel's unset indent is -1, counted here as 0.
    return label.contentsRect().adjusted(m + std::max(label.indent(), 0), m, -m, -m);
}

} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

QString ElidedLabel::ShownText() const {
    // Margins wider than the label would make the width negative.
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(TextRoom(*this).width(), 0));
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    style()->drawItemText(&painter, TextRoom(*this), static_cast<int>(alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

} // namespace nodaria
