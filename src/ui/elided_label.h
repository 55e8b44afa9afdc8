#pragma once
// A one-line label that shows what fits of its text, ending in "…" when the rest is cut; the
// text itself (what text() returns and assistive technology reads) stays whole.

#include <QLabel>

namespace nodaria {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as drawn at the label's present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace nodaria
