// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class cPaneSplitter;

namespace dialogs {
class DialogService;
class ScreenService;
} // namespace dialogs

namespace metadata {
class MetadataComponent;
class MetadataImage;
} // namespace metadata

/// A plain pane whose drawing the owner supplies; the picture pane of the viewer.
class PicturePane final : public QWidget {
    Q_OBJECT
public:
    explicit PicturePane(QWidget* parent = nullptr);
    std::function<void(QPainter&)> onPaint;

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// The EXIF viewer's only window: opens one JPEG, draws it stretched over the picture pane and lists
/// its EXIF items beside it, with a draggable divider between the two. It starts the picture-metadata
/// component when it is created and shuts it down when it closes. GUI thread only.
class frmExifTags final : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Zarvo EXIF Viewer");

    /// Runs the start-up sequence; on failure shows a message and disables every control.
    frmExifTags(metadata::MetadataComponent& component, dialogs::DialogService& dialogs, dialogs::ScreenService& screen,
                QWidget* parent = nullptr);
    ~frmExifTags() override;

    // Child controls, reachable for tests.
    QLabel* lblFilename = nullptr;
    QLineEdit* txtFilename = nullptr;
    QPushButton* cmdOpen = nullptr;
    QFrame* linSep = nullptr;
    QWidget* picSplit = nullptr;
    PicturePane* picImage = nullptr;
    QListWidget* lstEXIFTags = nullptr;
    QMenu* mnufile = nullptr;
    QAction* mnufileopen = nullptr;
    QAction* mnufilequit = nullptr;
    QMenu* mnuhelp = nullptr;
    QAction* mnuhelpabout = nullptr;

    /// Opens `path` as File, Open does once a file is chosen (the command line's file). A path that
    /// is not a readable file gets the usual message and leaves the window as it was; nothing happens
    /// while the window's controls are disabled.
    void OpenFile(const QString& path);

    cPaneSplitter& splitter() { return *m_splitter; }
    /// The picture last loaded, or null.
    const metadata::MetadataImage* currentImage() const { return m_currentImage.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void startUp();
    void disableEverything();
    void openCommand();
    void ShowFile(const QString& path);
    void ListExifTags(const metadata::MetadataImage& image);
    void paintPicture(QPainter& painter);
    void paintMissingPicture(QPainter& painter);
    /// What the pane says when the file's picture is missing, or empty.
    QString missingPictureText() const;
    QSize pictureDestination() const;
    void prepareScaledPicture();
    void layoutWindow();
    void showAbout();
    void shutDown();
    void placeTwips(QWidget* widget, double left, double top, double width, double height);

    metadata::MetadataComponent& m_component;
    dialogs::DialogService& m_dialogs;
    dialogs::ScreenService& m_screen;
    std::unique_ptr<cPaneSplitter> m_splitter;
    std::unique_ptr<metadata::MetadataImage> m_currentImage;
    QWidget* m_client = nullptr;
    bool m_shutDown = false;
};
