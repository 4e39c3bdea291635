-- The cash book (table Cash: money put into or taken out of the till besides sales) and the
-- cashier results. A checkout sale is an XF document whose amount tendered (Gathering) the till
-- wrote at checkout; sale deliveries of the back office leave Gathering null. See STOCK.md.

-- Cash entries with the amount in the column of their direction.
create or replace view uv_Cash as
select c.Cash_ID, c.Operate_Date, c.Summary,
       case when c.Direction = 1 then c.Amount else 0 end as Income,
       case when c.Direction = -1 then c.Amount else 0 end as OutGo,
       c.Remark, c.Creator, c.Create_Time,
       case when c.Direction = 1 then '现金收入' when c.Direction = -1 then '现金支出' end as Operate_Type
  from Cash c;

-- The checkout sales of a month are found by their date alone.
create index ix_OperateMst_Checkout on OperateMst (Operate_Date)
 where Code_Type = 'XF' and Is_Hung = false and Gathering is not null;

-- Per cashier and day: the first and last time the cashier started a sale or entered cash, the
-- quantity and amount (after the sale's discount) of the posted checkout sales, cash income and
-- outgo, and what the cashier hands over. Hung sales count once they are posted.
create or replace view uv_SellerTotal as
select a.Creator, a.Operate_Date,
       min(a.Create_Time) as Begin_Time, max(a.Create_Time) as End_Time,
       sum(a.Qty) as Sum_Qty, sum(a.Amount) as Sum_Amount,
       sum(a.InCome) as InCome, sum(a.OutGo) as OutGo,
       sum(a.Amount) + sum(a.InCome) - sum(a.OutGo) as Final_Amount
  from (select m.Creator, m.Operate_Date, m.Create_Time, t.Qty,
               t.Amount * coalesce(m.Discount, 100) / 100 as Amount,
               0::numeric as InCome, 0::numeric as OutGo
          from OperateMst m
         cross join lateral (select coalesce(sum(l.Qty), 0) as Qty, coalesce(sum(l.Amount), 0) as Amount
                               from OperateDtl l
                              where l.OperateMst_ID = m.OperateMst_ID) t
         where m.Code_Type = 'XF' and m.Is_Hung = false and m.Gathering is not null
        union all
        select c.Creator, c.Operate_Date, c.Create_Time, 0, 0,
               case when c.Direction = 1 then coalesce(c.Amount, 0) else 0 end,
               case when c.Direction = -1 then coalesce(c.Amount, 0) else 0 end
          from Cash c) a
 group by a.Creator, a.Operate_Date;

insert into ColumnTranslate (Object_Name, Column_Name, Show_Name) values
    ('Cash', 'Operate_Date',           '日期'),
    ('Cash', 'Summary',                '摘要'),
    ('Cash', 'Income',                 '收入'),
    ('Cash', 'OutGo',                  '支出'),
    ('Cash', 'Remark',                 '备注'),
    ('Cash', 'Creator',                '制单人'),
    ('Cash', 'Create_Time',            '制单时间'),
    ('Cash', 'Operate_Type',           '收支类别'),
    ('uv_SellerTotal', 'Creator',      '收银员'),
    ('uv_SellerTotal', 'Operate_Date', '日期'),
    ('uv_SellerTotal', 'Begin_Time',   '开始时间'),
    ('uv_SellerTotal', 'End_Time',     '结束时间'),
    ('uv_SellerTotal', 'Sum_Qty',      '销售数量'),
    ('uv_SellerTotal', 'Sum_Amount',   '销售金额'),
    ('uv_SellerTotal', 'InCome',       '收入'),
    ('uv_SellerTotal', 'OutGo',        '支出'),
    ('uv_SellerTotal', 'Final_Amount', '小计');
