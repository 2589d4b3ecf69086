// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/widgets/ctlFileBrowser.h"

#include "common/AppError.h"
#include "common/ErrorReport.h"
#include "common/PropertyBag.h"
#include "common/PropertyTable.h"
#include "framella/widgets/ctlStyledButton.h"
#include "platform/dialogs/DialogService.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>

namespace {

/// Error numbers of the file dialog as the browse reports them.
constexpr int kDialogInvalidFileName = 20477;
constexpr int kDialogCancelled = 32755;
constexpr int kDialogBufferTooSmall = 20476;

/// Paths on this platform run longer than the classic 260 characters.
constexpr int kMaxPathChars = 4096;

/// The browse button's look, as its stored settings.
PropertyBag browseButtonSettings() {
    PropertyBag bag;
    // Writes each setting by name into the bag that the button reads through its ReadProperties.
    auto set = [&bag](const char* name, const QVariant& value) {
        bag.writeVariant(QString::fromLatin1(name), value, QVariant());
    };
    set("tx", QStringLiteral("..."));
    set("font", QVariant::fromValue(FontValue{QStringLiteral("Arial"), 9.75}));
    set("btype", 3);
    set("coltype", 1);
    set("focusr", true);
    set("bcol", QVariant::fromValue<COLORREF>(0x00FF8080));
    set("bcolo", QVariant::fromValue<COLORREF>(0x00FFC0C0));
    set("fcol", QVariant::fromValue<COLORREF>(0x00800000));
    set("fcolo", QVariant::fromValue<COLORREF>(0x00800000));
    set("mcol", QVariant::fromValue<COLORREF>(0x00C0C0C0));
    set("umcol", true);
    set("enab", true);
    set("fx", 2);
    set("mptr", QVariant::fromValue<short>(0));
    set("picpos", 0);
    // Five switches that this look keeps off are written in one loop.
    for (const char* off : {"soft", "ngrey", "hand", "check", "value"})
        set(off, false);
    return bag;
}

// The location handed to GuardedSteps with the reporter when a step of `browse` fails.
const ErrorLocation kBrowseLocation{QStringLiteral("cmdBrowse_Click"), QStringLiteral("User Control"),
                                    QStringLiteral("ctlFileBrowser"),  QStringLiteral("ctlFileBrowser"),
                                    QStringLiteral("prjLumvane"),      QStringLiteral("prjLumvane")};

/// "Description|pattern|..." as the dialog service takes it: NUL-separated, ended by two NULs.
QString serviceFilter(const QString& filter) {
    // An empty filter stays empty, without the two ending NULs, so the request carries no filter
    // at all.
    if (filter.isEmpty())
        return {};
    QString out = filter;
    // Example: "Application|*.EXE" becomes "Application", NUL, "*.EXE", NUL, NUL.
    out.replace(QLatin1Char('|'), QChar(0));
    out += QChar(0);
    out += QChar(0);
    return out;
}

// The program a command line names: its quoted first part, or the longest run of words from its
// start that names an existing file (a path with blanks, left unquoted), or its first word.
QString programOf(const QString& commandLine) {
    const QString text = commandLine.trimmed();
    // A leading quote takes the text up to the next quote. If the closing quote is missing, it
    // takes everything after the opening one. Example: "\"/opt/my app/run\" -v" gives /opt/my
    // app/run.
    if (text.startsWith(QLatin1Char('"'))) {
        const qsizetype end = text.indexOf(QLatin1Char('"'), 1);
        return end < 0 ? text.mid(1) : text.mid(1, end - 1);
    }
    // Tries the whole text first, then cuts it back at each space from the right. For "/opt/my
    // app/run -v" it tries "/opt/my app/run -v", then "/opt/my app/run", then "/opt/my". The first
    // existing file wins. When no space is left, lastIndexOf returns -1 and the loop ends.
    for (qsizetype end = text.size(); end > 0; end = text.lastIndexOf(QLatin1Char(' '), end - 1)) {
        const QString candidate = text.left(end);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    // No prefix names a file, so the first word is used; an empty command line gives an empty
    // string.
    return text.section(QLatin1Char(' '), 0, 0);
}

// Where the browse dialog opens when the field names no folder of its own: beside the program the
// field's command line names (found on the search path when it is a bare name), else in the home
// folder, never in whatever folder the program happened to be started from.
QString startFolderFor(const QString& commandLine) {
    const QString program = programOf(commandLine);
    if (!program.isEmpty()) {
        // A name containing a slash is taken as a path as it stands. A bare name is looked up on
        // the search path, and an empty result fails the absolute test below, as does a relative
        // path.
        const QString found = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
        if (QFileInfo(found).isAbsolute()) {
            const QFileInfo info(found);
            // A path that names a folder is used itself; otherwise the folder that holds the file
            // is used.
            const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
            // The folder must exist before the dialog is sent there; otherwise the home folder is
            // used.
            if (QFileInfo(folder).isDir())
                return folder;
        }
    }
    return QDir::homePath();
}

} // namespace

const PropertyTable<ctlFileBrowser>& ctlFileBrowser::properties() {
    using T = ctlFileBrowser;
    // Built once, on the first call, and shared by every instance. Each entry gives the stored
    // name, the default, the getter and the setter that initialise, read and write go through.
    static const PropertyTable<T> table =
        PropertyTable<T>()
            .add<QString>("Caption", QStringLiteral("Caption"), &T::Caption, &T::SetCaption)
            // The stored text goes to the box only; the dialog keeps its remembered name.
            .add<QString>("File", QString(), &T::File, [](T& c, const QString& v) { c.m_file->setText(v); })
            .add<QString>("ButtonCaption", QStringLiteral("Caption"), &T::ButtonCaption, &T::SetButtonCaption)
            .add<QString>("Filter", QString(), &T::Filter, &T::SetFilter)
            .add<short>("FilterIndex", short(0), &T::FilterIndex, &T::SetFilterIndex)
            .add<QString>("InitialPath", QString(), &T::InitialPath, &T::SetInitialPath)
            .add<bool>("Locked", false, &T::Locked, &T::SetLocked)
            .add<QString>("DialogCaption", QStringLiteral("Open..."), &T::DialogCaption, &T::SetDialogCaption)
            .add<COLORREF>("BackColor", colours::systemColour(colours::kButtonFace), &T::BackColor, &T::SetBackColor)
            .add<COLORREF>("FileBackColor", colours::systemColour(colours::kWindow), &T::FileBackColor,
                           &T::SetFileBackColor)
            .add<COLORREF>("CaptionColor", colours::systemColour(colours::kButtonText), &T::CaptionColor,
                           &T::SetCaptionColor)
            .add<COLORREF>("FileColor", colours::systemColour(colours::kWindowText), &T::FileColor, &T::SetFileColor)
            .add<int>("ButtonWidth", 25, &T::ButtonWidth, &T::SetButtonWidth)
            .addWithDefault<FontValue>(
                "CaptionFont", [](const T& c) { return c.AmbientFont(); }, &T::CaptionFont, &T::SetCaptionFont)
            .addWithDefault<FontValue>(
                "FileFont", [](const T& c) { return c.AmbientFont(); }, &T::FileFont, &T::SetFileFont)
            .add<bool>("Enabled", true, &T::Enabled, &T::SetEnabled);
    return table;
}

ctlFileBrowser::ctlFileBrowser(dialogs::DialogService& dialogs, ErrorReporter& reporter, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs), m_reporter(reporter) {
    // Margin and indent are 0 so the label's size hint is just its text, which layoutParts uses as
    // the caption size.
    m_label = new QLabel(QStringLiteral("Caption"), this);
    m_label->setObjectName(QStringLiteral("lblCaption"));
    m_label->setMargin(0);
    m_label->setIndent(0);
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("txtFile"));
    // The buddy lets the caption's access key move focus to the text box.
    m_label->setBuddy(m_file);
    m_browse = new ctlStyledButton(this);
    m_browse->setObjectName(QStringLiteral("cmdBrowse"));
    // The button gets its fixed look before InitProperties, which then replaces only its caption.
    m_browse->ReadProperties(browseButtonSettings());
    setAutoFillBackground(true);
    // Focus given to the control goes to the text box.
    setFocusProxy(m_file);
    // Any change of the box's text, whether typed or set by code, emits Change.
    connect(m_file, &QLineEdit::textChanged, this, [this] { Q_EMIT Change(); });
    connect(m_browse, &ctlStyledButton::Click, this, &ctlFileBrowser::browse);

    // The size is set before InitProperties, because setters such as SetCaption lay out the parts
    // against the current size.
    resize(445, 26);
    InitProperties();
    // Gives the layout a starting label place, because computeFileBrowserLayout receives the
    // previous places as its second argument.
    m_places.label = QRectF(QPointF(0, 0), QSizeF(m_label->sizeHint()));
    layoutParts();
}

ctlFileBrowser::~ctlFileBrowser() = default;

void ctlFileBrowser::InitProperties() {
    // Every default passes through its setter, so each one emits PropertyChanged and the layout
    // and colours are applied.
    properties().initialise(*this);
    // The button placed new carries "..."; the stored default caption is "Caption".
    SetButtonCaption(QStringLiteral("..."));
}

void ctlFileBrowser::ReadProperties(const PropertyBag& bag) {
    properties().read(*this, bag);
}

void ctlFileBrowser::WriteProperties(PropertyBag& bag) const {
    properties().write(*this, bag);
}

QString ctlFileBrowser::Caption() const {
    return m_label->text();
}

void ctlFileBrowser::SetCaption(const QString& value) {
    m_label->setText(value);
    // Removes access marks and trims blanks: "&File " becomes "File", and the button is described
    // as "Choose File". An empty caption gives the button no description.
    const QString spoken = QString(value).remove(QLatin1Char('&')).trimmed();
    m_file->setAccessibleName(spoken);
    m_browse->setAccessibleDescription(spoken.isEmpty() ? QString() : QStringLiteral("Choose ") + spoken);
    // The label's size hint follows its text, so the parts move.
    layoutParts();
    Q_EMIT PropertyChanged(QStringLiteral("Caption"));
}

QString ctlFileBrowser::File() const {
    return m_file->text();
}

void ctlFileBrowser::SetFile(const QString& value) {
    m_file->setText(value);
    // Only this setter and a successful browse change the remembered name; typing in the box does
    // not.
    m_rememberedFile = value;
    Q_EMIT PropertyChanged(QStringLiteral("File"));
}

QString ctlFileBrowser::ButtonCaption() const {
    return m_browse->Caption();
}

void ctlFileBrowser::SetButtonCaption(const QString& value) {
    m_browse->SetCaption(value);
    Q_EMIT PropertyChanged(QStringLiteral("ButtonCaption"));
}

void ctlFileBrowser::SetFilter(const QString& value) {
    m_filter = value;
    Q_EMIT PropertyChanged(QStringLiteral("Filter"));
}

void ctlFileBrowser::SetFilterIndex(short value) {
    m_filterIndex = value;
    Q_EMIT PropertyChanged(QStringLiteral("FilterIndex"));
}

void ctlFileBrowser::SetInitialPath(const QString& value) {
    m_initialPath = value;
    Q_EMIT PropertyChanged(QStringLiteral("InitialPath"));
}

void ctlFileBrowser::SetDialogCaption(const QString& value) {
    m_dialogCaption = value;
    Q_EMIT PropertyChanged(QStringLiteral("DialogCaption"));
}

bool ctlFileBrowser::Locked() const {
    return m_file->isReadOnly();
}

void ctlFileBrowser::SetLocked(bool value) {
    m_file->setReadOnly(value);
    Q_EMIT PropertyChanged(QStringLiteral("Locked"));
}

void ctlFileBrowser::SetEnabled(bool value) {
    // Each part is switched as well as the control, so the button's own SetEnabled runs, not only
    // Qt's enabled state.
    setEnabled(value);
    m_label->setEnabled(value);
    m_file->setEnabled(value);
    m_browse->SetEnabled(value);
    Q_EMIT PropertyChanged(QStringLiteral("Enabled"));
}

void ctlFileBrowser::SetBackColor(COLORREF value) {
    m_backColor = value;
    applyColours();
    Q_EMIT PropertyChanged(QStringLiteral("BackColor"));
}

void ctlFileBrowser::SetFileBackColor(COLORREF value) {
    m_fileBackColor = value;
    applyColours();
    Q_EMIT PropertyChanged(QStringLiteral("FileBackColor"));
}

void ctlFileBrowser::SetCaptionColor(COLORREF value) {
    m_captionColor = value;
    applyColours();
    Q_EMIT PropertyChanged(QStringLiteral("CaptionColor"));
}

void ctlFileBrowser::SetFileColor(COLORREF value) {
    m_fileColor = value;
    applyColours();
    Q_EMIT PropertyChanged(QStringLiteral("FileColor"));
}

void ctlFileBrowser::SetButtonWidth(int value) {
    m_buttonWidth = value;
    layoutParts();
    Q_EMIT PropertyChanged(QStringLiteral("ButtonWidth"));
}

void ctlFileBrowser::SetCaptionFont(const FontValue& value) {
    m_captionFont = value;
    m_label->setFont(value.toQFont());
    layoutParts();
    Q_EMIT PropertyChanged(QStringLiteral("CaptionFont"));
}

void ctlFileBrowser::SetFileFont(const FontValue& value) {
    m_fileFont = value;
    m_file->setFont(value.toQFont());
    layoutParts();
    Q_EMIT PropertyChanged(QStringLiteral("FileFont"));
}

// Feeds the control size, the label's size hint and the button width, together with the previous
// places, to computeFileBrowserLayout. It then puts the box, button and label at the whole-pixel
// rectangles it returns.
void ctlFileBrowser::layoutParts() {
    fields::FileBrowserInputs in;
    in.control = QSizeF(size());
    in.caption = QSizeF(m_label->sizeHint());
    in.buttonWidth = m_buttonWidth;
    m_places = fields::computeFileBrowserLayout(in, m_places);
    m_file->setGeometry(fields::toWidgetRect(m_places.box));
    m_browse->setGeometry(fields::toWidgetRect(m_places.button));
    m_label->setGeometry(fields::toWidgetRect(m_places.label));
}

// Each palette is copied, one or two roles are changed and it is set back, so the other roles keep
// their values.
void ctlFileBrowser::applyColours() {
    QPalette own = palette();
    own.setColor(QPalette::Window, colours::toQColor(m_backColor));
    setPalette(own);
    QPalette label = m_label->palette();
    label.setColor(QPalette::WindowText, colours::toQColor(m_captionColor));
    m_label->setPalette(label);
    QPalette box = m_file->palette();
    box.setColor(QPalette::Base, colours::toQColor(m_fileBackColor));
    box.setColor(QPalette::Text, colours::toQColor(m_fileColor));
    m_file->setPalette(box);
}

// Step 1 of a browse: the dialog's answer becomes the remembered name. A refused remembered name
// is dropped (the next click shows the dialog); a cancel keeps it.
void ctlFileBrowser::askForFile() {
    dialogs::FileDialogRequest request;
    request.owner = this;
    request.flags = dialogs::fileflags::kFileMustExist | dialogs::fileflags::kHideReadOnly;
    request.filter = serviceFilter(m_filter);
    request.filterIndex = m_filterIndex;
    // A set InitialPath wins. Otherwise the folder is derived from the remembered name, not from
    // the text typed in the box.
    request.initialDir = m_initialPath.isEmpty() ? startFolderFor(m_rememberedFile) : m_initialPath;
    request.title = m_dialogCaption;
    request.file = m_rememberedFile;
    request.maxFile = kMaxPathChars;
    request.maxFileTitle = kMaxPathChars;
    const dialogs::FileDialogOutcome outcome = m_dialogs.showFileDialog(request);
    // A result of 1 means a file was chosen. Any other result is sorted by `extendedError`.
    if (outcome.result == 1) {
        m_rememberedFile = outcome.file;
        return;
    }
    // Starts as the cancel number, so an `extendedError` of 0 (a plain cancel) leaves it unchanged
    // and nothing is thrown.
    int number = kDialogCancelled;
    QString description;
    switch (outcome.extendedError) {
    case 0:
        break;
    case dialogs::kInvalidFileName:
        number = kDialogInvalidFileName;
        break;
    case dialogs::kBufferTooSmall:
        number = kDialogBufferTooSmall;
        // The message states 4096 - 1 = 4095 characters.
        description = QStringLiteral("The chosen file name is longer than %1 characters.").arg(kMaxPathChars - 1);
        break;
    default:
        // Unknown codes are reported under their own number and printed as four hex digits, e.g.
        // 16 as "0x0010".
        number = outcome.extendedError;
        description =
            QStringLiteral("The file dialog failed (code 0x%1).").arg(outcome.extendedError, 4, 16, QLatin1Char('0'));
        break;
    }
    // An invalid name clears the remembered name without an error, and a cancel does nothing.
    // Every other case throws an AppError out of the browse step.
    if (number == kDialogInvalidFileName)
        m_rememberedFile.clear();
    else if (number != kDialogCancelled)
        throw AppError(number, description, QStringLiteral("ctlFileBrowser"));
}

void ctlFileBrowser::browse() {
    // The three steps are handed in order to GuardedSteps, which reports failures at the browse
    // location through the reporter.
    GuardedSteps steps(kBrowseLocation, m_reporter);
    steps.run({
        [this] { askForFile(); },
        [this] { m_file->setText(m_rememberedFile); },
        [this] { m_file->setCursorPosition(static_cast<int>(m_file->text().size())); },
    });
}

// Every resize lays out the parts again from the new size.
void ctlFileBrowser::resizeEvent(QResizeEvent*) {
    layoutParts();
}

// On show, the control's enabled state is pushed to each part and the layout is redone.
void ctlFileBrowser::showEvent(QShowEvent*) {
    const bool enabled = isEnabled();
    m_label->setEnabled(enabled);
    m_file->setEnabled(enabled);
    m_browse->SetEnabled(enabled);
    layoutParts();
}
