#include "engine/Kelv.h"

#include <QGuiApplication>
#include <QScreen>
