// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Picture.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class ctlImagePreview;
class ctlWindowFrame;
class QLabel;
class QLineEdit;

/// The properties window: a small zoomable preview of one picture beside its folder, file name,
/// width and height in pixels, file size and format, in read-only boxes at fixed places, under a
/// caption bar of its own (no maximise, no minimise). Each
/// Properties command makes a new one, which deletes itself when closed. GUI thread only.
class frmImageProperties : public QWidget {
    Q_OBJECT
public:
    explicit frmImageProperties(QWidget* parent = nullptr);

    /// Fills the window for `Picture`, loaded from `FileName` (a full path; may be empty), and shows
    /// it without waiting for it. A file that could not be read at all comes without a picture and
    /// with `unreadable`, why: the preview says so and the file's folder, name and size still show.
    void ShowProperties(PicturePtr Picture, const QString& FileName, const QString& unreadable = {});

    ctlImagePreview* preview() const { return m_preview; }
    ctlWindowFrame* windowFrame() const { return m_frame; }
    QLineEdit* txtPath() const { return m_txtPath; }
    QLineEdit* txtFileName() const { return m_txtFileName; }
    QLineEdit* txtWidth() const { return m_txtWidth; }
    QLineEdit* txtHeight() const { return m_txtHeight; }
    QLineEdit* txtSize() const { return m_txtSize; }
    QLineEdit* txtType() const { return m_txtType; }

    static constexpr int kWidth = 545;
    static constexpr int kHeight = 232;

private:
    QLineEdit* addBox(const char* name, const char* labelName, const char* caption, int labelLeft, int labelTop,
                      int left, int top, int width, int height);

    ctlImagePreview* m_preview;
    ctlWindowFrame* m_frame = nullptr;
    QLineEdit* m_txtPath = nullptr;
    QLineEdit* m_txtFileName = nullptr;
    QLineEdit* m_txtWidth = nullptr;
    QLineEdit* m_txtHeight = nullptr;
    QLineEdit* m_txtSize = nullptr;
    QLineEdit* m_txtType = nullptr;
};

namespace properties {

/// A file size as the Size box shows it: "2.4 MB (2,517,431 bytes)", "512 bytes", "1 byte".
QString fileSizeText(std::int64_t bytes);

/// Whole pixels of a HIMETRIC length (divided by 26.4375, rounded down), as plain digits.
QString pixelText(int himetric);

} // namespace properties
