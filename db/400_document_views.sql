-- The rows every document search reads, for all kinds at once: a document with its totals,
-- its lines with material and unit names, and the lines with their document's columns.
-- Each search's views pick their kind (Code_Type) and columns from these. A document's totals
-- are summed from its own lines only, so the searches' conditions narrow the documents first.

create or replace view uv_DocumentHead as
select m.OperateMst_ID, m.Code_Type, m.Department_ID, m.Customer_ID, m.Is_Hung, m.Flow_No,
       m.Operate_No, m.Operate_Date, m.Operate_Type,
       c.Customer_No, c.Customer_Name,
       coalesce(t.Qty, 0) as Qty, coalesce(t.Amount, 0) as Amount,
       m.Discount, udf_AfterDiscount(coalesce(t.Amount, 0), m.Discount) as This_Amount,
       m.Is_Cash, m.Wholesale_Type, m.Original_No, m.Operator, m.Remark,
       d.Department_Name, m.Creator, m.Create_Time
  from OperateMst m
  left join Customer c on c.Customer_ID = m.Customer_ID
  left join Department d on d.Department_ID = m.Department_ID
  left join lateral (select sum(l.Qty) as Qty, sum(l.Amount) as Amount
                       from OperateDtl l
                      where l.OperateMst_ID = m.OperateMst_ID) t on true;

-- The searches narrow by kind, warehouse, state and date.
create index ix_OperateMst_Search on OperateMst (Code_Type, Department_ID, Is_Hung, Operate_Date);

create or replace view uv_DocumentLine as
select l.OperateDtl_ID, l.OperateMst_ID, m.Code_Type, l.Material_ID, l.Record_Number,
       mt.Material_No, mt.Material_Name, u.Unit_Name, l.Color, l.Spec,
       l.Qty, l.Price, l.Amount, l.Order_No, l.Remark
  from OperateDtl l
  join OperateMst m on m.OperateMst_ID = l.OperateMst_ID
  left join Material mt on mt.Material_ID = l.Material_ID
  left join Unit u on u.Unit_ID = l.Unit_ID;

create or replace view uv_DocumentFull as
select m.OperateMst_ID, m.Code_Type, m.Department_ID, m.Customer_ID, m.Is_Hung, m.Flow_No,
       m.Operate_No, m.Operate_Date, m.Operate_Type,
       c.Customer_No, c.Customer_Name, m.Discount, m.Is_Cash, m.Wholesale_Type, m.Original_No,
       m.Operator,
       l.OperateDtl_ID, l.Material_ID, l.Record_Number,
       l.Material_No, l.Material_Name, l.Unit_Name, l.Color, l.Spec,
       l.Qty, l.Price, l.Amount, l.Order_No, l.Remark,
       d.Department_Name, m.Creator, m.Create_Time
  from OperateMst m
  join uv_DocumentLine l on l.OperateMst_ID = m.OperateMst_ID
  left join Customer c on c.Customer_ID = m.Customer_ID
  left join Department d on d.Department_ID = m.Department_ID;
