// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/viewing/frmImagePreview.h"

#include "common/Colour.h"
#include "common/PropertyBag.h"
#include "framella/viewing/ctlImagePreview.h"

#include <QApplication>
#include <QIcon>
#include <QShortcut>

namespace {

// What this window stores for its preview: a white frame, everything else at the defaults.
PropertyBag previewConfiguration() {
    PropertyBag bag;
    bag.write<COLORREF>(QStringLiteral("BackColor"), colours::rgb(255, 255, 255),
                        colours::systemColour(colours::kButtonFace));
    return bag;
}

} // namespace

frmImagePreview::frmImagePreview(QWidget* parent) : QWidget(parent, Qt::Window), m_preview(new ctlImagePreview(this)) {
    setObjectName(QStringLiteral("frmImagePreview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Preview"));
    if (!QApplication::windowIcon().isNull())
        setWindowIcon(QApplication::windowIcon());
    m_preview->setObjectName(QStringLiteral("ctlImagePreview"));
    m_preview->ReadProperties(previewConfiguration());
    resize(kWidth, kHeight);
    m_preview->setGeometry(rect());
    setFocusProxy(m_preview);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void frmImagePreview::ShowPreview(PicturePtr Picture, QImage Thumbnail) {
    m_preview->showPicture(std::move(Picture), std::move(Thumbnail));
    show();
}

void frmImagePreview::resizeEvent(QResizeEvent*) {
    // A minimised or tiny window has nothing to fill; the preview copes with any size.
    m_preview->setGeometry(0, 0, std::max(0, width()), std::max(0, height()));
}
