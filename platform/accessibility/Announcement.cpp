#include "platform/accessibility/AccessibleParts.h"

namespace a11y {

AnnouncementAccessible* Announcement() {
    const QAccessible::Id id = State().announcement;
    return id ? static_cast<AnnouncementAccessible*>(QAccessible::accessibleInterface(id)) : nullptr;
}

void SendEvent(QAccessibleInterface* iface, QAccessible::Event type) {
    if (iface) {
        QAccessibleEvent event(iface, type);
        QAccessible::updateAccessibility(&event);
    }
}

void ClearAnnouncement() {
    State().announcementOutlivesFocus = false;
    if (AnnouncementAccessible* old = Announcement()) {
        if (old->isValid()) {
            SendEvent(old, QAccessible::ObjectDestroyed);
        }
        State().announcement = 0;
        if (old->textId) {
            QAccessible::deleteAccessibleInterface(old->textId);
        }
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    }
}

void AnnouncementFocusMoved() {
    if (State().announcementOutlivesFocus) {
        State().announcementOutlivesFocus = false;
        return;
    }
    ClearAnnouncement(); // it told of the box that had the focus
}

void Announce(QWidget* focused, const QString& text) {
    ClearAnnouncement();
    if (text.isEmpty()) {
        return;
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt 6.8 tells a screen reader what to speak, at once and only once.
    QAccessibleAnnouncementEvent spoken(focused, text);
    QAccessible::updateAccessibility(&spoken);
#else
    auto* announcement = new AnnouncementAccessible(
        focused->window(), text,
        ToScreenPixels(QRect(focused->mapToGlobal(QPoint(0, 0)), focused->size()), focused));
    State().announcement = QAccessible::registerAccessibleInterface(announcement);
    announcement->textId =
        QAccessible::registerAccessibleInterface(new AnnouncementTextAccessible(State().announcement));
    // A verdict given as the focus moves on to the next card is read after that move.
    State().announcementOutlivesFocus = true;
    SendEvent(announcement, QAccessible::ObjectCreated);
    SendEvent(announcement, QAccessible::ObjectShow);
#endif
}

} // namespace a11y
