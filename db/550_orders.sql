-- Order searches: orders with what they still lack.
--
-- A receipt or delivery line belongs to an order through its Order_No. Only posted documents
-- count (a hung one has moved no goods); a negative line (a return) gives the quantity back.
-- Within an order, what arrived of a material, colour and spec is spread over the order's lines
-- of that material in their order of entry, so two lines of one material are not both served
-- by the same goods. Dif_Qty never goes below zero. The lines are worked out per order, from
-- that order's own documents (ix_OperateDtl_Order), so a condition on the orders narrows
-- everything.

-- What of each line of one order arrived with posted documents of a kind. The order's documents
-- are summed once per order (materialized), not once per line of it.
create or replace function udf_OrderDone(p_CodeType varchar, p_OrderMstID varchar, p_OrderNo citext)
returns table (OrderDtl_ID varchar, Done_Qty numeric)
language sql
stable
as $$
    with c as materialized (
        select x.Material_ID, x.Color, x.Spec, sum(x.Qty) as Qty
          from OperateDtl x
          join OperateMst h on h.OperateMst_ID = x.OperateMst_ID
         where x.Order_No = p_OrderNo and coalesce(p_OrderNo, '') <> ''
           and h.Code_Type = p_CodeType and h.Is_Hung = false
         group by x.Material_ID, x.Color, x.Spec
    )
    select l.OrderDtl_ID, least(l.Qty, greatest(coalesce(c.Qty, 0) - l.Before_Qty, 0))
      from (select d.OrderDtl_ID, coalesce(d.Qty, 0) as Qty, d.Material_ID, d.Color, d.Spec,
                   coalesce(sum(coalesce(d.Qty, 0)) over (partition by d.Material_ID, d.Color, d.Spec
                                                          order by d.Record_Number
                                                          rows between unbounded preceding and 1 preceding), 0) as Before_Qty
              from OrderDtl d
             where d.OrderMst_ID = p_OrderMstID) l
      left join c on c.Material_ID = l.Material_ID and c.Color = l.Color and c.Spec = l.Spec
$$;

-- ---------------------------------------------------------------- purchase orders

create or replace view uv_PurchaseOrderDtl as
select d.OrderDtl_ID, m.OrderMst_ID, d.Record_Number, d.Material_ID,
       mt.Material_No, mt.Material_Name, d.Color, d.Spec, d.Unit_ID, u.Unit_Name,
       d.Qty, d.Price, d.Amount,
       f.Done_Qty, coalesce(d.Qty, 0) - f.Done_Qty as Dif_Qty,
       d.Remark
  from OrderMst m
  cross join lateral udf_OrderDone('GS', m.OrderMst_ID, m.Order_No) f
  join OrderDtl d on d.OrderDtl_ID = f.OrderDtl_ID and d.OrderMst_ID = m.OrderMst_ID
  left join Material mt on mt.Material_ID = d.Material_ID
  left join Unit u on u.Unit_ID = d.Unit_ID
 where m.Order_Type = '采购订单';

create or replace view uv_PurchaseOrderMst as
select m.OrderMst_ID, m.Order_No, m.Order_Date, m.Order_Type, m.Customer_ID,
       c.Customer_No, c.Customer_Name,
       coalesce(t.Qty, 0) as Qty, coalesce(t.Amount, 0) as Amount, coalesce(t.Dif_Qty, 0) as Dif_Qty,
       m.Discount, m.Remark, m.Creator, m.Create_Time
  from OrderMst m
  left join Customer c on c.Customer_ID = m.Customer_ID
  left join lateral (select sum(l.Qty) as Qty, sum(l.Amount) as Amount, sum(l.Dif_Qty) as Dif_Qty
                       from uv_PurchaseOrderDtl l
                      where l.OrderMst_ID = m.OrderMst_ID) t on true
 where m.Order_Type = '采购订单';

create or replace view uv_PurchaseOrderFull as
select m.OrderMst_ID, m.Order_No, m.Order_Date, m.Order_Type, m.Customer_ID,
       c.Customer_No, c.Customer_Name, m.Discount,
       l.OrderDtl_ID, l.Record_Number, l.Material_ID, l.Material_No, l.Material_Name,
       l.Color, l.Spec, l.Unit_ID, l.Unit_Name, l.Qty, l.Price, l.Amount, l.Done_Qty, l.Dif_Qty,
       l.Remark, m.Creator, m.Create_Time
  from OrderMst m
  join uv_PurchaseOrderDtl l on l.OrderMst_ID = m.OrderMst_ID
  left join Customer c on c.Customer_ID = m.Customer_ID;

-- ---------------------------------------------------------------- sale orders

create or replace view uv_SaleOrderDtl as
select d.OrderDtl_ID, m.OrderMst_ID, d.Record_Number, d.Material_ID,
       mt.Material_No, mt.Material_Name, d.Color, d.Spec, d.Unit_ID, u.Unit_Name, u.UnitType_ID,
       d.Qty, d.Price, d.Amount,
       f.Done_Qty, coalesce(d.Qty, 0) - f.Done_Qty as Dif_Qty,
       d.Remark
  from OrderMst m
  cross join lateral udf_OrderDone('XF', m.OrderMst_ID, m.Order_No) f
  join OrderDtl d on d.OrderDtl_ID = f.OrderDtl_ID and d.OrderMst_ID = m.OrderMst_ID
  left join Material mt on mt.Material_ID = d.Material_ID
  left join Unit u on u.Unit_ID = d.Unit_ID
 where m.Order_Type = '销售订单';

create or replace view uv_SaleOrderMst as
select m.OrderMst_ID, m.Order_No, m.Order_Date, m.Order_Type, m.Customer_ID,
       c.Customer_No, c.Customer_Name,
       coalesce(t.Qty, 0) as Qty, coalesce(t.Amount, 0) as Amount, coalesce(t.Dif_Qty, 0) as Dif_Qty,
       m.Discount, m.Wholesale_Type, m.Delivery_Date, m.Delivery_Place, m.Remark, m.Creator, m.Create_Time
  from OrderMst m
  left join Customer c on c.Customer_ID = m.Customer_ID
  left join lateral (select sum(l.Qty) as Qty, sum(l.Amount) as Amount, sum(l.Dif_Qty) as Dif_Qty
                       from uv_SaleOrderDtl l
                      where l.OrderMst_ID = m.OrderMst_ID) t on true
 where m.Order_Type = '销售订单';

create or replace view uv_SaleOrderFull as
select m.OrderMst_ID, m.Order_No, m.Order_Date, m.Order_Type, m.Customer_ID,
       c.Customer_No, c.Customer_Name, m.Discount, m.Wholesale_Type, m.Delivery_Date, m.Delivery_Place,
       l.OrderDtl_ID, l.Record_Number, l.Material_ID, l.Material_No, l.Material_Name,
       l.Color, l.Spec, l.Unit_ID, l.Unit_Name, l.UnitType_ID, l.Qty, l.Price, l.Amount, l.Done_Qty, l.Dif_Qty,
       l.Remark, m.Creator, m.Create_Time
  from OrderMst m
  join uv_SaleOrderDtl l on l.OrderMst_ID = m.OrderMst_ID
  left join Customer c on c.Customer_ID = m.Customer_ID;

-- ---------------------------------------------------------------- captions

insert into ColumnTranslate (Object_Name, Column_Name, Show_Name)
select o.Object_Name, c.Column_Name,
       case when c.Column_Name in ('Customer_No', 'Customer_Name') and o.Object_Name = 'PurchaseOrder'
            then replace(c.Show_Name, '客户', '供应商') else c.Show_Name end
  from (values ('PurchaseOrder'), ('SaleOrder')) o(Object_Name)
 cross join (values
    ('Order_No',       '订单号'),
    ('Order_Date',     '订购日期'),
    ('Order_Type',     '订单类型'),
    ('Customer_No',    '客户编码'),
    ('Customer_Name',  '客户名称'),
    ('Discount',       '折扣(%)'),
    ('Wholesale_Type', '批发类别'),
    ('Delivery_Date',  '交期'),
    ('Delivery_Place', '交地'),
    ('Material_No',    '商品编码'),
    ('Material_Name',  '商品名称'),
    ('Color',          '颜色'),
    ('Spec',           '规格'),
    ('Unit_Name',      '单位'),
    ('Qty',            '数量'),
    ('Price',          '价格'),
    ('Amount',         '金额'),
    ('Done_Qty',       '已完成数量'),
    ('Dif_Qty',        '未完成数量'),
    ('Remark',         '备注'),
    ('Creator',        '制单人'),
    ('Create_Time',    '制单时间')) c(Column_Name, Show_Name);
