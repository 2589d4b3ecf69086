// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Picture.h"

#include <QImage>
#include <QWidget>

class ctlImagePreview;

/// The preview window: a resizable window filled by one zoomable preview. Each View command makes a
/// new one, which deletes itself when the user closes it; any number may be open. GUI thread only.
class frmImagePreview : public QWidget {
    Q_OBJECT
public:
    explicit frmImagePreview(QWidget* parent = nullptr);

    /// Shows the picture at 100 %, centred, and shows the window without waiting for it.
    /// `Thumbnail`, a small image of the whole picture, is shown scaled at once until the picture
    /// itself has been decoded (in the background).
    void ShowPreview(PicturePtr Picture, QImage Thumbnail = {});

    ctlImagePreview* preview() const { return m_preview; }

    /// Size of a new window in pixels.
    static constexpr int kWidth = 683;
    static constexpr int kHeight = 508;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ctlImagePreview* m_preview;
};
