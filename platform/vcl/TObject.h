#pragma once
// The root of the layer's objects: controls and the application are Qt objects.
#include <QObject>

using TObject = QObject;
using TComponent = QObject;
