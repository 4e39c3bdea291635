-- Bills: the views and functions the printed documents read. The trade header's balance
-- functions and uv_OperateMst / uv_OperateDtl belong to the documents (302_partner_balances.sql,
-- 303_document_windows.sql).
-- Everything here reads tables only, so it does not depend on the files after it.

-- The customer's own number of a trade document: the original note number typed on it. The
-- posted sale searches call it for every row they list, and a plpgsql function keeps its plan
-- from row to row, which a SQL function with a table in it does not.
create or replace function udf_GetCustNoteNo(p_OperateMstID varchar)
returns varchar
language plpgsql
stable
parallel safe
as $$
begin
    return (select coalesce(Original_No::varchar, '') from OperateMst where OperateMst_ID = p_OperateMstID);
end
$$;

-- ---------------------------------------------------------------- orders

create or replace view uv_OrderMst as
select m.*, c.Customer_No, c.Customer_Name, c.Linker, c.Phone, c.Address
  from OrderMst m
  left join Customer c on c.Customer_ID = m.Customer_ID;

-- Lines as the order windows edit them; Rec_No is the order of entry.
create or replace view uv_OrderDtl as
select d.OrderDtl_ID, d.OrderMst_ID, d.Material_ID, d.Unit_ID, d.Color, d.Spec,
       d.Qty, d.Price, d.Amount, d.Remark,
       m.Material_No, m.Material_Name, u.Unit_Name, u.UnitType_ID,
       d.Record_Number as Rec_No
  from OrderDtl d
  left join Material m on m.Material_ID = d.Material_ID
  left join Unit u on u.Unit_ID = d.Unit_ID;

-- Material requirements of an order. Materials are not assembled from other materials, so an
-- order requires nothing beyond its own lines: the view has its columns and no rows.
create or replace view uv_OrderRequire as
select d.OrderMst_ID, m.Material_No, m.Material_Name, d.Color, d.Spec, u.Unit_Name, d.Qty
  from OrderDtl d
  left join Material m on m.Material_ID = d.Material_ID
  left join Unit u on u.Unit_ID = d.Unit_ID
 where false;

-- ---------------------------------------------------------------- labels (dataset fdsBarcode)

-- One row per label: each line's material once per whole unit of its quantity (a part unit
-- counts as one label). The lines are an order's, a stock document's (returns counted by their
-- size) or a check sheet's (its counted units, priced at the standard price).
create type MaterialLabel as (Label_No bigint, Material_ID varchar, Material_No citext, Material_Name citext,
                              Color citext, Spec citext, Unit_Name citext, Price numeric, Retail_Price numeric);

create or replace function udf_MaterialLabels(p_OrderMstID varchar, p_OperateMstID varchar, p_CheckMstID varchar)
returns setof MaterialLabel
language sql
stable
as $$
    with lines as (
        select Record_Number, Material_ID, Color, Spec, Unit_ID, Price, Qty
          from OrderDtl where OrderMst_ID = p_OrderMstID
        union all
        select Record_Number, Material_ID, Color, Spec, Unit_ID, Price, abs(Qty)
          from OperateDtl where OperateMst_ID = p_OperateMstID
        union all
        select Record_Number, Material_ID, Color, Spec, Unit_ID, null, Check_Qty
          from CheckDtl where OperateMst_ID = p_CheckMstID)
    select row_number() over (order by d.Record_Number, n.i),
           d.Material_ID, m.Material_No, m.Material_Name, d.Color, d.Spec, u.Unit_Name,
           case when p_CheckMstID is null then d.Price else m.Std_Price end, m.Retail_Price
      from lines d
      left join Material m on m.Material_ID = d.Material_ID
      left join Unit u on u.Unit_ID = d.Unit_ID
     cross join generate_series(1, greatest(ceil(coalesce(d.Qty, 0))::integer, 0)) as n(i)
     order by d.Record_Number, n.i
$$;

create or replace function usp_OrderMaterial(p_OrderMstID varchar) returns setof MaterialLabel
language sql stable as $$ select * from udf_MaterialLabels(p_OrderMstID, null, null) $$;

create or replace function usp_OperateMaterial(p_OperateMstID varchar) returns setof MaterialLabel
language sql stable as $$ select * from udf_MaterialLabels(null, p_OperateMstID, null) $$;

-- Labels of a check sheet: one per counted unit.
create or replace function usp_CheckMaterial(p_OperateMstID varchar) returns setof MaterialLabel
language sql stable as $$ select * from udf_MaterialLabels(null, null, p_OperateMstID) $$;

-- ---------------------------------------------------------------- sale lines grouped ("横排")

-- One row per material, colour and price of a sale; the sizes (Spec) with their quantities
-- side by side in Spec_Qty, for example "S:2 M:3".
create or replace view uv_SaleOutDtlEx as
select d.OperateMst_ID, d.Material_ID, m.Material_No, m.Material_Name, d.Color, u.Unit_Name,
       d.Price, sum(d.Qty) as Qty, sum(d.Amount) as Amount,
       string_agg(case when d.Spec = '' then trim(to_char(d.Qty, 'FM999999990.999999'), '.')
                       else d.Spec || ':' || trim(to_char(d.Qty, 'FM999999990.999999'), '.') end,
                  ' ' order by d.Record_Number) as Spec_Qty,
       min(d.Record_Number) as Rec_No
  from OperateDtl d
  left join Material m on m.Material_ID = d.Material_ID
  left join Unit u on u.Unit_ID = d.Unit_ID
 group by d.OperateMst_ID, d.Material_ID, m.Material_No, m.Material_Name, d.Color, u.Unit_Name, d.Price;

-- ---------------------------------------------------------------- check sheets

-- Lines as the check windows edit them; Rec_No is the order of entry.
create or replace view uv_CheckDtl as
select d.CheckDtl_ID, d.OperateMst_ID, d.Material_ID, d.Unit_ID, d.Color, d.Spec,
       d.Store_Qty, d.Check_Qty, d.Qty, d.Remark,
       m.Material_No, m.Material_Name, u.Unit_Name,
       d.Record_Number as Rec_No
  from CheckDtl d
  left join Material m on m.Material_ID = d.Material_ID
  left join Unit u on u.Unit_ID = d.Unit_ID;
