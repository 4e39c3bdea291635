-- Order searches: orders with what they still lack.
--
-- A receipt or delivery line belongs to an order through its Order_No. Only posted documents
-- count (a hung one has moved no goods); a negative line (a return) gives the quantity back.
-- Within an order, what arrived of a material, colour and spec is spread over the order's lines
-- of that material in their order of entry, so two lines of one material are not both served
-- by the same goods. Dif_Qty never goes below zero. Each order line looks up only its own
-- order's documents (ix_OperateDtl_Order), so a condition on the orders narrows everything.

-- ---------------------------------------------------------------- purchase orders

create or replace view uv_PurchaseOrderDtl as
select d.OrderDtl_ID, d.OrderMst_ID, d.Record_Number, d.Material_ID,
       mt.Material_No, mt.Material_Name, d.Color, d.Spec, d.Unit_ID, u.Unit_Name,
       d.Qty, d.Price, d.Amount,
       f.Done_Qty, coalesce(d.Qty, 0) - f.Done_Qty as Dif_Qty,
       d.Remark
  from OrderDtl d
  join OrderMst m on m.OrderMst_ID = d.OrderMst_ID
  left join Material mt on mt.Material_ID = d.Material_ID
  left join Unit u on u.Unit_ID = d.Unit_ID
  cross join lateral (
        select least(coalesce(d.Qty, 0), greatest(
                   coalesce((select sum(l.Qty)
                               from OperateDtl l
                               join OperateMst h on h.OperateMst_ID = l.OperateMst_ID
                              where l.Order_No = m.Order_No and coalesce(m.Order_No, '') <> ''
                                and h.Code_Type = 'GS' and h.Is_Hung = false
                                and l.Material_ID = d.Material_ID and l.Color = d.Color and l.Spec = d.Spec), 0)
                   - coalesce((select sum(coalesce(e.Qty, 0))
                                 from OrderDtl e
                                where e.OrderMst_ID = d.OrderMst_ID and e.Material_ID = d.Material_ID
                                  and e.Color = d.Color and e.Spec = d.Spec
                                  and e.Record_Number < d.Record_Number), 0), 0)) as Done_Qty) f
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
select d.OrderDtl_ID, d.OrderMst_ID, d.Record_Number, d.Material_ID,
       mt.Material_No, mt.Material_Name, d.Color, d.Spec, d.Unit_ID, u.Unit_Name, u.UnitType_ID,
       d.Qty, d.Price, d.Amount,
       f.Done_Qty, coalesce(d.Qty, 0) - f.Done_Qty as Dif_Qty,
       d.Remark
  from OrderDtl d
  join OrderMst m on m.OrderMst_ID = d.OrderMst_ID
  left join Material mt on mt.Material_ID = d.Material_ID
  left join Unit u on u.Unit_ID = d.Unit_ID
  cross join lateral (
        select least(coalesce(d.Qty, 0), greatest(
                   coalesce((select sum(l.Qty)
                               from OperateDtl l
                               join OperateMst h on h.OperateMst_ID = l.OperateMst_ID
                              where l.Order_No = m.Order_No and coalesce(m.Order_No, '') <> ''
                                and h.Code_Type = 'XF' and h.Is_Hung = false
                                and l.Material_ID = d.Material_ID and l.Color = d.Color and l.Spec = d.Spec), 0)
                   - coalesce((select sum(coalesce(e.Qty, 0))
                                 from OrderDtl e
                                where e.OrderMst_ID = d.OrderMst_ID and e.Material_ID = d.Material_ID
                                  and e.Color = d.Color and e.Spec = d.Spec
                                  and e.Record_Number < d.Record_Number), 0), 0)) as Done_Qty) f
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
