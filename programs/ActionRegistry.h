#pragma once

// Wires every window to the main window's actions: one line per window in
// registerActionOpeners() (programs/ActionRegistry.cpp), e.g.
//     ActionOpeners::add("atPurchaseIn", [] { ShowMdiChild(PurchaseInFrm); });
//     ActionOpeners::add("atMaterial", [] { ShowModalFrm<TMaterialFrm>(); });
// Both programs call it once at start, before the main window is made.
void registerActionOpeners();
