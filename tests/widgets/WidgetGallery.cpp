// SPDX-License-Identifier: GPL-2.0-or-later
// Renders every button style in every state, and the program's own button in its variants, into
// one PNG (the path given as the only argument) for a person to look at.
#include "WidgetTestSupport.h"

#include "framella/widgets/ctlStyledButton.h"
#include "platform/picture/ImagePicture.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleFactory>

#include <cstdio>
#include <functional>

namespace {

// Sheet geometry: a label column kLabelWidth wide, one kCellWidth column per state, and a
// kHeaderHeight strip on top for the state names. Each variant gets one kCellHeight row, so with 7
// states the sheet is 150 + 7 * 104 = 878 px wide.
constexpr int kCellWidth = 104;
constexpr int kCellHeight = 44;
constexpr int kLabelWidth = 150;
constexpr int kHeaderHeight = 22;

// Order matters: main's switch picks each cell's action by index into this list (1 hovers, 4
// presses, 6 disables), and kStateCount must equal its length.
const char* const kStates[] = {"Up", "Hover", "Focus", "Default", "Down", "Checked", "Disabled"};
constexpr int kStateCount = 7;

// Draws a 16x16 green disc with a white tick over the grey field and wraps it with
// ImagePicture::make. The picture rows all use this one result.
PicturePtr samplePicture() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(0xC0, 0xC0, 0xC0)); // the mask colour: transparent
    QPainter p(&image);
    p.setPen(QColor(0, 90, 0));
    p.setBrush(QColor(40, 170, 60));
    p.drawEllipse(QRect(1, 1, 13, 13));
    p.setPen(Qt::white);
    p.drawLine(5, 7, 7, 10);
    p.drawLine(7, 10, 11, 4);
    return ImagePicture::make(std::move(image));
}

// One sheet row. label is drawn in the left column. setup runs on a freshly built button after its
// defaults are set. size is the button's geometry, 81x25 unless a row passes its own.
struct Variant {
    QString label;
    std::function<void(ctlStyledButton&)> setup;
    QSize size{81, 25};
};

// Sends a synthetic mouse event at the widget's centre, with the global position from mapToGlobal.
// held is the button set after the event: a press passes LeftButton and a release passes NoButton.
void send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent event(type, local, w->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

int main(int argc, char** argv) {
    // Forces the offscreen platform only when the variable is unset or empty, so an explicit
    // choice still wins. It has to be set before QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A fixed style and palette keep the output from depending on the desktop theme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(classicPalette());
    // With no argument, the sheet goes to widgets_gallery.png relative to the current directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("widgets_gallery.png");

    std::vector<Variant> variants;
    // Fourteen rows, one per button type 1..14. Only type 3 also gets special effect 2, the same
    // pair the program lambda below applies.
    for (int style = 1; style <= 14; ++style) {
        variants.push_back({QStringLiteral("Style %1").arg(style), [style](ctlStyledButton& b) {
                                b.SetButtonType(style);
                                b.SetSpecialEffect(style == 3 ? 2 : 0);
                            }});
    }
    const PicturePtr picture = samplePicture();
    // Base setup shared by most rows. The lambdas capture it and picture by reference; both stay
    // alive until every setup has run in the drawing loop.
    const auto program = [](ctlStyledButton& b) {
        b.SetButtonType(3);
        b.SetSpecialEffect(2);
    };
    variants.push_back({QStringLiteral("3: browse \"...\""),
                        [&](ctlStyledButton& b) {
                            program(b);
                            b.SetCaption(QStringLiteral("..."));
                            b.SetFont(FontValue{QStringLiteral("Arial"), 9.75});
                        },
                        QSize(25, 25)});
    variants.push_back({QStringLiteral("3: 97 px \"Cancel\""),
                        [&](ctlStyledButton& b) {
                            program(b);
                            b.SetCaption(QStringLiteral("Cancel"));
                        },
                        QSize(97, 25)});
    variants.push_back({QStringLiteral("3: SoftBevel"), [&](ctlStyledButton& b) {
                            program(b);
                            b.SetSoftBevel(true);
                        }});
    // fx is captured by value so each row keeps its own effect number after the loop variable is
    // gone.
    for (int fx : {0, 1, 3}) {
        variants.push_back({QStringLiteral("3: effect %1").arg(fx), [&, fx](ctlStyledButton& b) {
                                program(b);
                                b.SetSpecialEffect(fx);
                            }});
    }
    variants.push_back({QStringLiteral("3: scheme 2"), [&](ctlStyledButton& b) {
                            program(b);
                            b.SetColorScheme(2);
                            b.SetBackColor(0xFF8080u);
                            b.SetBackOver(0xFFC0C0u);
                            b.SetForeColor(0x800000u);
                            b.SetForeOver(0x800000u);
                        }});
    variants.push_back({QStringLiteral("2: scheme 2"), [&](ctlStyledButton& b) {
                            b.SetButtonType(2);
                            b.SetColorScheme(2);
                            b.SetBackColor(0xFF8080u);
                            b.SetBackOver(0xFFC0C0u);
                            b.SetForeColor(0x800000u);
                        }});
    variants.push_back({QStringLiteral("9: scheme 3"), [&](ctlStyledButton& b) {
                            b.SetButtonType(9);
                            b.SetColorScheme(3);
                        }});
    variants.push_back({QStringLiteral("14: scheme 4"), [&](ctlStyledButton& b) {
                            b.SetButtonType(14);
                            b.SetColorScheme(4);
                        }});
    // Picture positions 2 and 3 get a 34 px tall button, the others 25 px. Position 4 gets the
    // short caption "Go" instead of "Print".
    for (int position = 0; position <= 4; ++position) {
        variants.push_back({QStringLiteral("3: picture at %1").arg(position),
                            [&, position](ctlStyledButton& b) {
                                program(b);
                                b.SetPictureNormal(picture);
                                b.SetPicturePosition(position);
                                b.SetCaption(position == 4 ? QStringLiteral("Go") : QStringLiteral("Print"));
                            },
                            position >= 2 && position <= 3 ? QSize(81, 34) : QSize(81, 25)});
    }
    variants.push_back({QStringLiteral("3: greyscale picture"), [&](ctlStyledButton& b) {
                            program(b);
                            b.SetPictureNormal(picture);
                            b.SetUseGreyscale(true);
                        }});
    variants.push_back({QStringLiteral("2: picture"), [&](ctlStyledButton& b) {
                            b.SetButtonType(2);
                            b.SetPictureNormal(picture);
                        }});

    // There are 31 rows here, so the sheet is 22 + 31 * 44 = 1386 px tall.
    const int rows = static_cast<int>(variants.size());
    QImage sheet(kLabelWidth + kStateCount * kCellWidth, kHeaderHeight + rows * kCellHeight, QImage::Format_RGB32);
    sheet.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter painter(&sheet);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    painter.setPen(Qt::black);
    for (int s = 0; s < kStateCount; ++s)
        painter.drawText(QRect(kLabelWidth + s * kCellWidth, 0, kCellWidth, kHeaderHeight), Qt::AlignCenter,
                         QString::fromLatin1(kStates[s]));

    // A real, shown and activated window, so that focus, hover and grab act on it. Every button is
    // placed at (10,10) inside it.
    QWidget host;
    host.setGeometry(50, 50, 200, 80);
    auto* parking = new QLineEdit(&host); // holds the focus while a cell is drawn without it
    parking->setGeometry(150, 50, 40, 20);
    host.show();
    host.activateWindow();
    QApplication::processEvents();

    for (int row = 0; row < rows; ++row) {
        const Variant& v = variants[static_cast<std::size_t>(row)];
        const int y = kHeaderHeight + row * kCellHeight;
        painter.drawText(QRect(6, y, kLabelWidth - 6, kCellHeight), Qt::AlignVCenter | Qt::AlignLeft, v.label);
        for (int s = 0; s < kStateCount; ++s) {
            // Before each cell, focus moves to the line edit and the cursor moves to (0,0). This
            // keeps focus or hover from the previous cell from carrying into this one.
            parking->setFocus();
            QCursor::setPos(0, 0);
            QApplication::processEvents();
            // A new button per cell means checked, default, disabled or pressed state cannot leak
            // into the next cell. v.setup runs after the shared font and caption, so a row can
            // override them.
            auto* b = new ctlStyledButton(&host);
            b->setObjectName(QStringLiteral("cmdSample"));
            b->setGeometry(QRect(QPoint(10, 10), v.size));
            b->InitProperties();
            b->SetFont(FontValue{QStringLiteral("Arial"), 8.25});
            b->SetCaption(QStringLiteral("Okay"));
            v.setup(*b);
            b->show();
            QApplication::processEvents();
            // Case numbers follow kStates. Up (0) needs no action. Hover moves the real cursor
            // onto the centre. Down sends only a press, which stays held while the cell is
            // captured.
            switch (s) {
            case 1:
                QCursor::setPos(b->mapToGlobal(QPoint(b->width() / 2, b->height() / 2)));
                break;
            case 2:
                b->setFocus();
                break;
            case 3:
                b->SetDefault(true);
                break;
            case 4:
                send(b, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
                break;
            case 5:
                b->SetCheckBoxBehaviour(true);
                b->SetValue(true);
                break;
            case 6:
                b->SetEnabled(false);
                break;
            default:
                break;
            }
            // Lets the button handle the state change and repaint before the grab.
            QApplication::processEvents();
            // Grabs a 4 px margin around the button. For example, an 81x25 button gives an 89x33
            // image, placed (104 - 89) / 2 = 7 px across and (44 - 33) / 2 = 5 px down in its
            // cell.
            const QRect around = b->geometry().adjusted(-4, -4, 4, 4);
            const QImage cell = host.grab(around).toImage();
            const QPoint at(kLabelWidth + s * kCellWidth + (kCellWidth - around.width()) / 2,
                            y + (kCellHeight - around.height()) / 2);
            painter.drawImage(at, cell);
            // The release is sent only after the grab, so the Down cell shows the pressed look,
            // and before the button is deleted.
            if (s == 4)
                send(b, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
            delete b;
        }
    }
    painter.end();
    // Creates the output's directory first. A failed save returns 1; success prints the path to
    // stdout.
    QDir().mkpath(QFileInfo(out).absolutePath());
    if (!sheet.save(out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s\n", qPrintable(out));
    return 0;
}
