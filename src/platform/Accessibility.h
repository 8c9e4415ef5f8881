#pragma once

class QWidget;

// What assistive technology (screen readers, over the accessibility bus)
// sees of a window beyond the names and descriptions set on its controls.
namespace Accessibility {

// Leaves out of the accessible tree every child of container that is hidden
// (the flags kept as captions of hidden labels, a panel not shown now) or
// marked as decoration with hideDecoration(). A hidden child that is shown
// later comes into the tree then.
void showOnlyShownChildren(QWidget* container);

// Marks widget, a picture or a frame that only decorates, so that a
// container given to showOnlyShownChildren leaves it out.
void hideDecoration(QWidget* widget);

} // namespace Accessibility
