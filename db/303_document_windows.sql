-- Views of the document windows.

-- Live providers with their current balance.
create or replace view uv_Provider as
select c.*, b.Final_Amount
  from Customer c
  join uv_PartnerBalance b on b.Customer_ID = c.Customer_ID
 where c.Customer_Type = '供应商'
   and not coalesce(c.Is_Deleted, false);

-- Headers with their partner's and warehouse's names (bills).
create or replace view uv_OperateMst as
select m.*, c.Customer_No, c.Customer_Name, d.Department_No, d.Department_Name
  from OperateMst m
  left join Customer c on c.Customer_ID = m.Customer_ID
  left join Department d on d.Department_ID = m.Department_ID;

-- Lines as the document windows edit them; Rec_No is the order of entry. Cost_Price is left
-- out: it belongs to posting.
create or replace view uv_OperateDtl as
select d.OperateDtl_ID, d.OperateMst_ID, d.Material_ID, d.Unit_ID, d.Color, d.Spec,
       d.Qty, d.Price, d.Amount, d.Order_No, d.Remark, d.Rebate,
       m.Material_No, m.Material_Name, u.Unit_Name, u.UnitType_ID,
       d.Record_Number as Rec_No
  from OperateDtl d
  left join Material m on m.Material_ID = d.Material_ID
  left join Unit u on u.Unit_ID = d.Unit_ID;
