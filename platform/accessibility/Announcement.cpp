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
    if (AnnouncementAccessible* old = Announcement()) {
        if (old->isValid()) {
            SendEvent(old, QAccessible::ObjectDestroyed);
        }
        State().announcement = 0;
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    }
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
    SendEvent(announcement, QAccessible::ObjectCreated);
    SendEvent(announcement, QAccessible::ObjectShow);
#endif
}

} // namespace a11y
