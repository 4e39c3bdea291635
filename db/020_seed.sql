-- The options dialog only edits the existing row, so one must ship.
insert into Options (Is_CancelinOrder, Is_ShowAlarm, Is_FilterMaterial, Is_AutoBarcode,
                     Is_ModifyBarcode, Is_WholesaleClass, Is_Promotion, Is_SupportTicket,
                     Is_SupportDisplay, Display_COM, Is_SupportBox)
values (false, false, false, false, false, false, false, false, false, 1, false);
