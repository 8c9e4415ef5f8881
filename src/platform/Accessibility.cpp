#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

constexpr const char* ShownOnlyMarker = "quorvoAccessibleShownOnly";
constexpr const char* DecorationMarker = "quorvoAccessibleDecoration";

bool exposed(const QWidget* child) {
    return !child->isWindow() && !child->isHidden() && !child->property(DecorationMarker).toBool();
}

// The container as the toolkit shows it, with only its exposed child widgets
// as children. The role and states come from the toolkit's own interface.
class ShownChildren : public QAccessibleWidget {
public:
    ShownChildren(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> shown = children();
        if (index < 0 || index >= shown.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(shown.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(children().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    QList<QWidget*> children() const {
        QList<QWidget*> shown;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w != nullptr && exposed(w))
                shown.append(w);
        }
        return shown;
    }
};

// A child shown or hidden changes the children of its container: says so,
// so that a screen reader that keeps the tree asks again.
class VisibilityNotifier : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShowToParent && QAccessible::isActive()) {
            auto* w = static_cast<QWidget*>(watched);
            if (exposed(w)) {
                QAccessibleEvent created(w, QAccessible::ObjectCreated);
                QAccessible::updateAccessibility(&created);
            }
        }
        return false;
    }
};

QAccessible::Role roleOf(QWidget* widget) {
    if (widget->isWindow())
        return QAccessible::Dialog;
    if (qstrcmp(widget->metaObject()->className(), "QWidget") == 0)
        return QAccessible::Client;
    return QAccessible::Pane;
}

QAccessibleInterface* shownChildrenFactory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType() || !object->property(ShownOnlyMarker).toBool())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return new ShownChildren(widget, roleOf(widget));
}

} // namespace

namespace Accessibility {

void showOnlyShownChildren(QWidget* container) {
    static const bool installed = [] {
        QAccessible::installFactory(shownChildrenFactory);
        return true;
    }();
    Q_UNUSED(installed);
    if (container->property(ShownOnlyMarker).toBool())
        return;
    container->setProperty(ShownOnlyMarker, true);
    // An interface the toolkit made for the container before (setting up a
    // form may make one) goes, so that the next one asked for is ours.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(container);
    if (made != nullptr && dynamic_cast<ShownChildren*>(made) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    auto* notifier = new VisibilityNotifier(container);
    for (QObject* o : container->children())
        if (o->isWidgetType())
            o->installEventFilter(notifier);
}

void hideDecoration(QWidget* widget) {
    widget->setProperty(DecorationMarker, true);
}

} // namespace Accessibility
