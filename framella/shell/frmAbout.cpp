// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/frmAbout.h"

#include "common/AppError.h"
#include "platform/dialogs/DialogService.h"
#include "platform/process/ProcessLauncher.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QtEndian>

// Q_INIT_RESOURCE cannot be used inside a namespace, so the resource file holding the banner is
// registered from this free function at global scope; the constructor calls it before any banner
// is made.
static void initAboutResources() {
    Q_INIT_RESOURCE(frmAbout);
}

namespace {

/// The banner picture: drawn from its vector source at every paint, so it is sharp at any scale.
class AboutBanner final : public QWidget {
public:
    // The renderer loads the SVG once from the compiled-in resources; each paint reuses it and
    // scales it to whatever size the widget has at that moment.
    explicit AboutBanner(QWidget* parent) : QWidget(parent), m_renderer(QStringLiteral(":/framella/about-banner.svg")) {
        setObjectName(QStringLiteral("Image1"));
        setAccessibleName(frmAbout::kApplicationTitle);
        // The SVG is rendered over the whole rectangle at every paint, so Qt is told not to clear
        // the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_renderer.render(&p, QRectF(rect()));
    }

private:
    QSvgRenderer m_renderer;
};

// Accessibility factory: gives the banner the Graphic role under the name set in its constructor;
// returning nullptr for every other object lets Qt try its other factories and the default
// interfaces.
QAccessibleInterface* bannerAccessible(const QString&, QObject* object) {
    if (auto* banner = dynamic_cast<AboutBanner*>(object))
        return new QAccessibleWidget(banner, QAccessible::Graphic);
    return nullptr;
}

QString legalNotice() {
    return QStringLiteral("Free software under the GNU General Public License, version 2 or later.");
}

} // namespace

frmAbout::frmAbout(const registry::RegistryStore& registry, process::ProcessLauncher& launcher,
                   dialogs::DialogService& dialogs, QWidget* parent)
    : QDialog(parent), m_registry(registry), m_launcher(launcher), m_dialogs(dialogs) {
    initAboutResources();
    // The static local runs the lambda once per process, so opening the window again does not
    // install the factory a second time.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(bannerAccessible);
        return true;
    }();
    (void)factoryInstalled;

    setObjectName(QStringLiteral("frmAbout"));
    // With WA_DeleteOnClose a closed window is destroyed, which is why ShowAbout reuses only a
    // visible one.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("About ") + kApplicationTitle);
    setFixedSize(387, 252);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    m_Image1 = new AboutBanner(this);
    m_Image1->setGeometry(0, -16, 456, 126);

    m_Line1 = new QFrame(this);
    m_Line1->setObjectName(QStringLiteral("Line1"));
    m_Line1->setFrameShape(QFrame::HLine);
    m_Line1->setFrameShadow(QFrame::Sunken);
    m_Line1->setGeometry(0, 87, 387, 2);

    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPointSizeF(8.25);
    m_Label1 = new QLabel(QStringLiteral("Version 11"), this);
    m_Label1->setObjectName(QStringLiteral("Label1"));
    m_Label1->setFont(labelFont);
    m_Label1->setGeometry(8, 128, 249, 17);
    m_Label2 = new QLabel(legalNotice(), this);
    m_Label2->setObjectName(QStringLiteral("Label2"));
    m_Label2->setFont(labelFont);
    m_Label2->setWordWrap(true);
    m_Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_Label2->setGeometry(8, 152, 241, 28);

    m_cmdOK = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setGeometry(256, 184, 84, 23);
    m_cmdOK->setDefault(true);
    m_cmdOK->setAutoDefault(true);
    m_cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    m_cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    m_cmdSysInfo->setGeometry(256, 216, 83, 23);
    m_cmdSysInfo->setAutoDefault(false);

    // Escape reaches QDialog::reject, which closes the window like OK does.
    connect(m_cmdOK, &QPushButton::clicked, this, &QDialog::close);
    connect(m_cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
    m_cmdOK->setFocus();
}

// Looks among the top-level widgets for a visible About window; a hidden one is not reused, as a
// closed window is on its way to deletion. Either way the window is shown, raised and activated,
// so a second request only brings the first one to the front.
frmAbout* frmAbout::ShowAbout(const registry::RegistryStore& registry, process::ProcessLauncher& launcher,
                              dialogs::DialogService& dialogs, QWidget* parent) {
    frmAbout* about = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* open = qobject_cast<frmAbout*>(w); open && open->isVisible()) {
            about = open;
            break;
        }
    }
    if (!about)
        about = new frmAbout(registry, launcher, dialogs, parent);
    about->show();
    about->raise();
    about->activateWindow();
    return about;
}

bool frmAbout::GetKeyValue(const registry::RegistryStore& registry, registry::Root KeyRoot, const QString& KeyName,
                           const QString& SubKeyRef, QString& KeyVal) {
    if (!registry.keyExists(KeyRoot, KeyName)) {
        KeyVal.clear();
        return false;
    }
    const auto value = registry.value(KeyRoot, KeyName, SubKeyRef);
    // A value that does not fit the buffer is refused whole rather than cut or overrun.
    if (!value || value->data.size() > kValueBufferSize) {
        KeyVal.clear();
        return false;
    }
    QByteArray data = value->data;
    // Only one trailing NUL is removed, so a text stored with its terminator reads the same as one
    // stored without it.
    if (data.endsWith('\0'))
        data.chop(1);
    switch (value->type) {
    case registry::types::kText:
        KeyVal = QString::fromUtf8(data);
        break;
    // Example: the bytes 2A 00 00 00 give "42"; a value of only two bytes FF FF is padded to FF FF
    // 00 00 and gives "65535".
    case registry::types::kNumber32: {
        // The number is the stored four bytes, whatever the dropped NUL above took off its end.
        QByteArray bytes = value->data.left(4);
        bytes.resize(4, '\0');
        KeyVal = QString::number(qFromLittleEndian<qint32>(bytes.constData()));
        break;
    }
    default:
        break;
    }
    return true;
}

// Tries the program path stored under the system-information key first, then the file kProgramFile
// in the shared-tools folder, which must exist as a file; the path from the first look-up is
// started without that check, so a failure to launch it is left to start. The unavailable message
// is shown here only when both look-ups fail.
void frmAbout::StartSysInfo() {
    QString path;
    if (GetKeyValue(m_registry, registry::Root::LocalMachine, registry::kSystemInfoKey, registry::kSystemInfoValue,
                    path)) {
        start(path);
        return;
    }
    QString folder;
    if (GetKeyValue(m_registry, registry::Root::LocalMachine, kFolderKey, kFolderValue, folder)) {
        QString file = folder;
        // The folder text may or may not end in a slash; exactly one is put between it and the
        // file name.
        if (!file.endsWith(QLatin1Char('/')))
            file += QLatin1Char('/');
        file += kProgramFile;
        if (QFileInfo(file).isFile()) {
            start(file);
            return;
        }
    }
    m_dialogs.showMessage(this, kUnavailable, dialogs::MessageIcon::None, kApplicationTitle);
}

// Only AppError from the launcher is caught and turned into the same unavailable message the
// look-ups give; the About window stays open either way.
void frmAbout::start(const QString& program) {
    try {
        m_launcher.startDetached({program, {}});
    } catch (const AppError&) {
        m_dialogs.showMessage(this, kUnavailable, dialogs::MessageIcon::None, kApplicationTitle);
    }
}
