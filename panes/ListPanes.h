// The three panes of the left column: the model tree, the material list and the animation
// list. They show the scene and pass clicks to the pane logic; the context menus, label
// editing, drag and drop and the material dialog come with the panes' own work.
#pragma once

#include <QTreeWidget>

#include "panes/ResourceSource.h"
#include "scene/Panes.h"

class CHierarchyView : public QTreeWidget, public CHierarchyLogic {
    Q_OBJECT
public:
    CHierarchyView(CMotionDoc& doc, ResourceSource resources, QWidget* parent = nullptr);
    void OnUpdate(CView* sender, int hint) override;

private:
    void Rebuild();
    ResourceSource resources_;
};

class CMaterialView : public QTreeWidget, public CView {
    Q_OBJECT
public:
    CMaterialView(CMotionDoc& doc, ResourceSource resources, QWidget* parent = nullptr);
    ~CMaterialView() override;
    void OnUpdate(CView* sender, int hint) override;

private:
    void Rebuild();
    CMotionDoc& doc_;
    ResourceSource resources_;
};

class CAnimView : public QTreeWidget, public CAnimListLogic {
    Q_OBJECT
public:
    CAnimView(CMotionDoc& doc, ResourceSource resources, QWidget* parent = nullptr);
    void OnUpdate(CView* sender, int hint) override;

private:
    void Rebuild();
    ResourceSource resources_;
};
