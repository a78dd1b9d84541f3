#include "platform/accessibility/Accessibility.h"
#include "platform/accessibility/AccessibleParts.h"

#include "platform/controls/ComponentObserver.h"
#include "platform/controls/Controls.h"
#include "platform/controls/EditWidget.h"
#include "platform/controls/Widgets.h"
#include "platform/text/String.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>

namespace {

using namespace a11y;

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* widget = qobject_cast<ControlWidget*>(object)) {
        return NewControlWidgetAccessible(widget);
    }
    if (auto* edit = qobject_cast<EditWidget*>(object)) {
        return NewEditAccessible(edit);
    }
    if (auto* bar = qobject_cast<QScrollBar*>(object)) {
        if (qobject_cast<ControlWidget*>(bar->parentWidget())) {
            return NewScrollBarAccessible(bar);
        }
    }
    return nullptr;
}

// ---- events ----

void TellControlChanged(TControl* control, AccessibleChange change) {
    if (!QAccessible::isActive()) {
        return;
    }
    const QAccessible::Event textChanged =
        change == AccessibleChange::Description ? QAccessible::DescriptionChanged : QAccessible::NameChanged;
    if (control->IsWindowed()) {
        QWidget* widget = static_cast<TWinControl*>(control)->Widget();
        SendEvent(QAccessible::queryAccessibleInterface(widget), textChanged);
        if (change == AccessibleChange::Description && widget->hasFocus()) {
            Announce(widget, SpokenText(control->AccessibleDescription()));
        }
        return;
    }
    auto* graphic = static_cast<TGraphicControl*>(control);
    if (change == AccessibleChange::Presence) {
        // Qt's reorder event reaches screen readers malformed; creation and destruction do not.
        if (IsPresented(graphic) && graphic->Parent()) {
            SendEvent(InterfaceOf(graphic), QAccessible::ObjectCreated);
        } else if (Registered().contains(graphic)) {
            SendEvent(InterfaceOf(graphic), QAccessible::ObjectDestroyed);
        }
        return;
    }
    if (Registered().contains(graphic)) {
        SendEvent(InterfaceOf(graphic), textChanged);
    }
}

// What the components tell, told on to assistive technology. One lives as a child of Qt's
// application, so that what it keeps goes with it and the next application starts without it.
class AccessibilityObserver : public QObject, public ComponentObserver {
    Q_OBJECT

public:
    explicit AccessibilityObserver(QObject* application)
        : QObject(application) {
        // A notice tells of the box that had the focus; it ends as the focus moves on (Announcement.cpp).
        if (auto* widgets = qobject_cast<QApplication*>(application)) {
            connect(widgets, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
                if (now) {
                    AnnouncementFocusMoved();
                }
            });
        }
    }
    ~AccessibilityObserver() override {
        if (CurrentObserver() == this) {
            SetComponentObserver(nullptr);
        }
    }
    AccessibilityObserver(const AccessibilityObserver&) = delete;
    AccessibilityObserver& operator=(const AccessibilityObserver&) = delete;

    void ControlChanged(TControl* control, AccessibleChange change) override {
        TellControlChanged(control, change);
    }
    void GraphicControlDestroyed(TGraphicControl* control) override { ForgetGraphic(control); }
    void ModalFormChanged(TForm* form) override { NotifyModalFormChanged(form); }

    AccessibilityState state;
};

AccessibilityObserver* RunningObserver() {
    return dynamic_cast<AccessibilityObserver*>(CurrentObserver());
}

} // namespace

AccessibilityState& a11y::State() {
    if (!RunningObserver()) {
        InstallAccessibility(); // a Qt application made without the layer's
    }
    return RunningObserver()->state;
}

void InstallAccessibility() {
    // Qt keeps factories for the whole process.
    static bool installedInQt = false;
    if (!installedInQt) {
        QAccessible::installFactory(Factory);
        installedInQt = true;
    }
    if (!RunningObserver() && QCoreApplication::instance()) {
        SetComponentObserver(new AccessibilityObserver(QCoreApplication::instance()));
    }
}

// The word, not U+2212: espeak-ng's Russian voice reads that sign in English ("minus"), and speech
// dispatcher turns it into «минус» only at a punctuation level above the usual one or before a digit.
QString SpokenText(const String& text) {
    const QString plain = text.ToQString();
    QString spoken;
    spoken.reserve(plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain[i] != u'-') {
            spoken += plain[i];
            continue;
        }
        if (!spoken.isEmpty() && !spoken.back().isSpace()) {
            spoken += u' ';
        }
        spoken += QStringLiteral("минус");
        if (i + 1 < plain.size() && !plain[i + 1].isSpace()) {
            spoken += u' ';
        }
    }
    return spoken.trimmed(); // an equation ends in a blank, which a reader would only pause on
}

#include "Accessibility.moc"
